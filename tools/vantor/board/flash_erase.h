// program's erase choices beside the mass erase: the segments the image's frames write, or the
// whole main memory; what each erased goes into the board's report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "image_check/memory_image.h"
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

// A segment from first to last, both included.
struct Segment {
    uint32_t first;
    uint32_t last;
};

// The segments that hold a byte of the frames the image is written in, fill included (a fill
// byte of 0xFF over a programmed byte is refused by a loader that verifies its writes), in
// address order. An address below the information memory has no segment and is left out.
std::vector<Segment> SegmentsWritten(const imagecheck::MemoryImage& image, uint32_t frameSize,
                                     const VantorFlashSegments& layout);

// "E000-E1FF, E200-E3FF".
std::string SegmentList(const std::vector<Segment>& segments);

// Erases each segment the image writes, where the part allows it, and checks each with the
// loader's erase check where the loader has one. Call after the unlock. A segment that an erase
// leaves as it is (segment A of the F2xx) is refused before anything is erased.
bool EraseImageSegments(Board& board, const imagecheck::MemoryImage& image, uint32_t frameSize);

// Erases the main memory; the information memory is kept. Call after the unlock.
bool EraseMainMemory(Board& board);

}  // namespace vantor::cli
