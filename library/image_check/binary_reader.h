// A raw binary image: its bytes, nothing else, from a base address the user gives (a binary says
// nothing of where it belongs).
#pragma once

#include <cstdint>
#include <string_view>

#include "image_check/image_parser.h"
#include "image_check/memory_image.h"

namespace vantor::imagecheck {

// Puts bytes into image from base on. Refused: an empty file (nothing to program), and bytes at
// addressLimit or above.
ImageParse ParseBinaryImage(std::string_view bytes, uint32_t base, MemoryImage& image,
                            uint32_t addressLimit = RomLoaderAddressLimit);

}  // namespace vantor::imagecheck
