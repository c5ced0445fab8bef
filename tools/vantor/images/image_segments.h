// The flash segments an image's frames write: what program --erase image erases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_check/memory_image.h"
#include "vantor_loader.h"

namespace vantor::cli {

// A segment from first to last, both included.
struct Segment {
    uint32_t first;
    uint32_t last;
};

// The segments that hold a byte of the frames the image is written in, fill included (a fill
// byte of 0xFF over a programmed byte is refused by a loader that verifies its writes), in
// address order, each once. A main segment is aligned to its size and clipped to the main
// memory's start (1100-11FF where it starts at 1100); an information segment is counted from
// the information memory's start. Addresses below it have no segment and are left out.
std::vector<Segment> SegmentsWritten(const imagecheck::MemoryImage& image, uint32_t frameSize,
                                     const VantorFlashSegments& layout);

// "E000-E1FF, E200-E3FF".
std::string SegmentList(const std::vector<Segment>& segments);

}  // namespace vantor::cli
