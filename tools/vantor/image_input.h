// An image file read once, completely, and checked before any port is opened: what is written,
// verified and recorded in the production log all come from the same bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "memory_image.h"

namespace vantor::cli {

// Far above any MSP430 image (64 KiB of data is some 200 KiB of text), low enough that a wrong
// file cannot exhaust memory.
constexpr size_t ImageSizeLimit = size_t{64} << 20;

// Reads a regular file, or standard input for "-", up to limit bytes. Devices, FIFOs and
// directories are refused at once, without waiting on them. Returns the reason it failed, empty
// on success.
std::string ReadWholeFile(const std::string& path, std::string& bytes, size_t limit = ImageSizeLimit);

// The path as a user reads it: "standard input" for "-", control characters escaped.
std::string DisplayName(const std::string& path);

// Whether an image file can be created at path: its folder is writable and the path, if it is
// there, is a regular file (a FIFO nobody reads would block the write). Returns the reason it
// cannot, empty when it can.
std::string CheckOutputFile(const std::string& path);

struct LoadedImage {
    std::string path;
    int fileType = 0;
    std::string sha256;  // of the bytes that were parsed
    MemoryImage memory;
    std::vector<std::string> warnings;
};

// Reads and strictly parses an image file. On failure returns nothing and sets error to a text
// that names the file (and the line).
std::unique_ptr<LoadedImage> LoadImage(const std::string& path, int fileType, bool allowTruncated, std::string& error);

}  // namespace vantor::cli
