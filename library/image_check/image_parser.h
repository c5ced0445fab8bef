// A strict reader of TI-TXT and Intel HEX images for production: it accepts only files whose
// meaning is beyond doubt, and refuses what lenient readers pass over in silence (lines that look
// like records but are skipped, text after an end mark, a file cut short, two values for one
// address, data out of the bootloader's reach), so that a damaged file never reaches a board.
// It also refuses every line the library's own readers fail on: a file it accepts, they read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_check/memory_image.h"

namespace vantor::imagecheck {

// How the refusal of a file without its end mark ends; the parser writes it, the callers of the
// check recognise a file cut short by it.
inline constexpr const char* CutShortText = "the file may be cut short";

struct ImageParse {
    std::string error;                     // empty when the image can be used
    std::vector<std::string> warnings;     // things accepted on request, for the user to see
    std::optional<uint32_t> startAddress;  // an Intel HEX start address record, where the file has one
    bool ok() const { return error.empty(); }
};

// Parses text as fileType (VantorFileTiTxt or VantorFileIntelHex) into image. allowTruncated
// accepts a file without its end record or "q", with a warning. A byte at addressLimit or above
// is refused: the loader that is to write the image does not reach it.
ImageParse ParseImageText(std::string_view text, int fileType, bool allowTruncated, MemoryImage& image,
                          uint32_t addressLimit = RomLoaderAddressLimit);

}  // namespace vantor::imagecheck
