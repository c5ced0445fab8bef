// A strict reader of Motorola S-record images (.s19, .s28, .s37, .srec, .mot), as strict as the
// TI-TXT and Intel HEX readers beside it: every record's length and checksum, the record counts a
// file carries, exactly one end record and nothing after it, no record that other tools would skip
// or read otherwise. Lines are split by the same rules as the other formats (source_lines.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "image_check/image_parser.h"
#include "image_check/memory_image.h"

namespace vantor::imagecheck {

// Parses text as S-records into image. The address of the end record (S7, S8 or S9) becomes
// startAddress. A file ends in its end record, or in a record count (S5, S6) after its last data
// record, as srec_cat writes an image without a start address; allowTruncated accepts a file
// with neither, with a warning. A byte at
// addressLimit or above is refused: the loader that is to write the image does not reach it.
ImageParse ParseSRecordText(std::string_view text, bool allowTruncated, MemoryImage& image,
                            uint32_t addressLimit = RomLoaderAddressLimit);

}  // namespace vantor::imagecheck
