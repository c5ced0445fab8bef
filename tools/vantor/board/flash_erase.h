// program's erase choices beside the mass erase: the segments the image's frames write, or the
// whole main memory; what each erased goes into the board's report.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "image_check/memory_image.h"
#include "images/image_segments.h"
#include "vantor_loader.h"

namespace vantor::cli {

// What program erases before it writes.
enum class EraseChoice {
    Mass,   // all of the flash (--erase mass, the default)
    Main,   // the main memory, the information memory kept (--erase main)
    Image,  // the segments the image writes (--erase image)
};

// "mass", "main", "image": the --erase texts.
const char* EraseChoiceName(EraseChoice choice);

// Erases each segment the image writes, where the part allows it, and checks each with the
// loader's erase check where the loader has one. Call after the unlock. A segment that an erase
// leaves as it is (segment A of the F2xx) is refused before anything is erased.
bool EraseImageSegments(Board& board, const imagecheck::MemoryImage& image, uint32_t frameSize);

// Erases the main memory; the information memory is kept. Call after the unlock.
bool EraseMainMemory(Board& board);

}  // namespace vantor::cli
