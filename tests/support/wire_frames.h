// The bootstrap loader frames a host sent, recovered from the bytes the simulated target took:
// every frame follows its own sync byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::test {

struct WireFrame {
    uint8_t header = 0;
    uint8_t command = 0;
    uint16_t address = 0;
    uint16_t length = 0;
    std::vector<uint8_t> data;

    // "12@1000+32" for a write of 32 bytes at 0x1000: compact enough to compare lists.
    std::string Summary() const;
};

std::vector<WireFrame> ParseWireFrames(const std::vector<uint8_t>& bytes);
std::vector<std::string> Summaries(const std::vector<WireFrame>& frames);

}  // namespace vantor::test
