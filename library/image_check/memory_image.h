// The bytes an image file puts into the target's 64 KiB address space, with the line of the file
// each byte came from, so that a conflict can name both lines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vantor::imagecheck {

class MemoryImage {
public:
    static constexpr uint32_t AddressLimit = 0x10000;  // the bootloader's addresses have 16 bits

    MemoryImage();

    // Stores a byte; the address must be below AddressLimit.
    void Set(uint32_t address, uint8_t value, uint32_t line);
    bool Has(uint32_t address) const { return line_[address] != 0; }
    uint8_t At(uint32_t address) const { return bytes_[address]; }
    // The line that set the byte, 0 when none did.
    uint32_t LineOf(uint32_t address) const { return line_[address]; }
    uint32_t ByteCount() const { return count_; }

    // A stretch of addresses that all hold image bytes.
    struct Run {
        uint32_t address;
        uint32_t length;
    };
    std::vector<Run> Runs() const;

    // The bootloader password the image will leave in the target: its vectors FFE0-FFFF, with
    // 0xFF where it holds none (erased flash).
    std::array<uint8_t, 32> VectorPassword() const;

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> line_;
    uint32_t count_ = 0;
};

}  // namespace vantor::imagecheck
