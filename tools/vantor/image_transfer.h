// Moves an image between the tool and the target through the library's memory exports, frame by
// frame: the tool holds the checked image in memory, so nothing is read from disk twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board.h"
#include "memory_image.h"

namespace vantor::cli {

// The bootloader moves whole words: frames start at even addresses and hold an even count,
// the odd byte at either end filled with 0xFF (which changes no flash bit).
constexpr uint32_t DefaultFrameSize = 128;

struct Frame {
    uint32_t address;
    uint32_t length;
};

// The frames that carry every byte of the image, in address order.
std::vector<Frame> ImageFrames(const MemoryImage& image, uint32_t frameSize = DefaultFrameSize);

// Writes the image; with verify every frame is read back at once and the image's own bytes are
// compared (a fill byte may sit over data that a write without erase leaves in place).
bool WriteImage(Board& board, const MemoryImage& image, const std::string& name, bool verify);

// Compares the target with the image's bytes.
bool VerifyImage(Board& board, const MemoryImage& image, const std::string& name);

// Reads size bytes at address in pieces the bootloader answers.
bool ReadMemory(Board& board, uint32_t address, uint32_t size, std::vector<uint8_t>& bytes);

// Writes bytes at address (even address and count) with verify.
bool WriteMemory(Board& board, uint32_t address, const std::vector<uint8_t>& bytes);

}  // namespace vantor::cli
