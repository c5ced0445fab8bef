// How an image is cut into the frames the bootstrap loader writes and reads back, and what each
// frame carries on the wire.
#pragma once

#include <cstdint>
#include <vector>

#include "image_check/memory_image.h"

namespace vantor::cli {

using imagecheck::MemoryImage;

// Each frame costs about 31 bytes of protocol (two syncs, headers, checksums, the acknowledge and
// the read answer's framing) whatever it carries, so the fewer the better. The loader's length
// byte allows 250 data bytes; 248, a multiple of 8, keeps the frames of a long stretch on 8-byte
// steps from its start.
constexpr uint32_t MaxFrameSize = 248;
constexpr uint32_t DefaultFrameSize = MaxFrameSize;

// The bootloader moves whole words: frames start at even addresses and hold an even count, the
// odd byte at either end (or a one-byte hole inside a word) filled with 0xFF, which changes no
// flash bit.
struct Frame {
    uint32_t address;
    uint32_t length;
};

// Whether a frame size is one the tool sends: even, from 2 to MaxFrameSize.
bool IsValidFrameSize(uint32_t frameSize);

// The frames that carry every byte of the image, in address order.
std::vector<Frame> ImageFrames(const MemoryImage& image, uint32_t frameSize);

// What the frame writes: the image's bytes, 0xFF where the image holds none.
std::vector<uint8_t> FrameBytes(const MemoryImage& image, const Frame& frame);

// How many of the frame's bytes are the image's own (the rest is fill).
uint32_t ImageBytesIn(const MemoryImage& image, const Frame& frame);

// A frame of only 0xFF leaves erased flash as it is.
bool IsBlank(const std::vector<uint8_t>& bytes);

}  // namespace vantor::cli
