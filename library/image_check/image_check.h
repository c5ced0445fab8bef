// The one strict check of an image file, shared by the command-line programmer and the dialog
// programs: a file is read whole and parsed before anything is sent to a board, and a file whose
// meaning is in any doubt is refused with a text that names the file and the line.
//
// The check is never more lenient than the library's own readers: a file it accepts, the library
// reads too, with the same bytes at the same addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_check/image_format.h"
#include "image_check/image_parser.h"  // CutShortText, which callers look for at the end of a refusal
#include "image_check/image_source.h"
#include "image_check/memory_image.h"

namespace vantor::imagecheck {

struct CheckOptions {
    // Accept a file without its end record or "q", with a warning.
    bool allowTruncated = false;
    Dash dash = Dash::FileName;
    // The first address the loader that is to write the image does not reach.
    uint32_t addressLimit = RomLoaderAddressLimit;
    // Where a raw binary's first byte goes; a raw binary is read only with one.
    std::optional<uint32_t> binaryBase;
};

// An image file as read and checked.
struct CheckedImage {
    std::string text;  // the file's bytes: exactly what was parsed
    MemoryImage memory;
    std::vector<std::string> warnings;        // each names the file
    std::optional<uint32_t> startAddress;     // the file's start address record, where it has one
    ImageFormat format = ImageFormat::TiTxt;  // what it was read as
    // Neither the file's content nor its name told its format: the caller must name it.
    bool formatUntold = false;
};

// Reads the file at path and parses it strictly as format; without one, as its content tells
// (ChooseFormat), checked against its extension. Returns the refusal, such as "image file fw.txt:
// line 3: ...", or the empty text when image holds an image that can be used.
std::string ReadImage(const std::string& path, std::optional<ImageFormat> format, const CheckOptions& options,
                      CheckedImage& image);

// Parses the bytes of an image file strictly as format into memory, with the reader of that format:
// the one piece of code that reads it, for the library's file operations as for this check.
ImageParse ParseImage(std::string_view text, ImageFormat format, const CheckOptions& options, MemoryImage& memory);

// The format of one of the library's file types (vantor.h, vantor_additions.h); nothing for a type
// the library refuses.
std::optional<ImageFormat> FormatOfFileType(int fileType);

// Reads the file at path and parses it strictly as fileType (VantorFileTiTxt, VantorFileIntelHex,
// VantorFileSRecord or VantorFileElf). Returns the refusal, such as "image file fw.txt: line 3: ...",
// or the empty text when image holds an image that can be used.
std::string ReadImageFile(const std::string& path, int fileType, const CheckOptions& options, CheckedImage& image);

// For the dialog programs, before a port is touched: the refusal of the image file at path read as
// fileType (as ReadImageFile), naming the file and the line; empty when the file can be used.
// A file cut short is refused. warnings receives what the programs may log (each naming the file).
std::string CheckImageFile(const std::string& path, int fileType);
std::string CheckImageFile(const std::string& path, int fileType, std::vector<std::string>& warnings);

}  // namespace vantor::imagecheck
