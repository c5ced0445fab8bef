// An image file read once, completely, and checked before any port is opened: what is written,
// verified and recorded in the production log all come from the same bytes. The check is the one
// the dialog programs run too (library/image_check); here "-" is standard input.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image_check/image_check.h"

namespace vantor::cli {

using imagecheck::CheckOutputFile;
using imagecheck::MemoryImage;

// The path as a user reads it: "standard input" for "-", control characters escaped.
std::string DisplayName(const std::string& path);

struct LoadedImage {
    std::string path;
    imagecheck::ImageFormat format = imagecheck::ImageFormat::TiTxt;
    std::string sha256;  // of the bytes that were parsed
    MemoryImage memory;
    std::optional<uint32_t> startAddress;  // the file's start address record, where it has one
    std::vector<std::string> warnings;
};

// How an image file is to be read: its format (none: its content tells), where a raw binary
// starts, and whether a file without its end record is taken.
struct ImageReading {
    std::optional<imagecheck::ImageFormat> format;
    std::optional<uint32_t> base;
    bool allowTruncated = false;
    // The first address the image may not hold a byte at.
    uint32_t addressLimit = imagecheck::RomLoaderAddressLimit;
};

// Reads and strictly parses an image file. On failure returns nothing and sets error to a text
// that names the file (and the line); formatUntold when neither the content nor the name of the
// file said its format (a matter of the command line, not of the file).
std::unique_ptr<LoadedImage> LoadImage(const std::string& path, const ImageReading& reading, std::string& error,
                                       bool& formatUntold);

}  // namespace vantor::cli
