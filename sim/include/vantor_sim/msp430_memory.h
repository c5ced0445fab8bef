// The 64 KiB address space of a simulated MSP430 as its CPU sees it: RAM and peripherals store what
// is written, flash only clears bits until it is erased (NOR flash: a write stores old AND new), the
// boot ROM and absent memory keep nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "vantor_sim/msp430_profile.h"

namespace vantor::sim {

// Contiguous blocks of bytes by their start address: what tests load and dump.
using MemoryImage = std::map<uint16_t, std::vector<uint8_t>>;

class Msp430Memory {
public:
    static constexpr std::size_t Size = 0x10000;
    static constexpr uint16_t ProcessorInfo = 0x0FF0;
    static constexpr uint16_t PasswordAddress = 0xFFE0;
    static constexpr std::size_t PasswordSize = 32;

    // A device as it leaves the factory: boot ROM with its processor information, flash erased
    // (except for the profile's factory contents), RAM with power-up junk. The profile must outlive
    // the memory.
    explicit Msp430Memory(const Msp430Profile& profile);

    MemoryKind KindAt(uint16_t address) const { return profile_->KindAt(address); }
    bool IsFlash(uint16_t address) const;

    // What a read returns. Absent memory reads as 0x3FFF words (FF at even, 3F at odd addresses),
    // the value vacant MSP430 memory gives.
    uint8_t Read(uint16_t address) const;
    // A CPU write: stored in RAM and peripherals, ANDed into flash (unless the segment is locked),
    // ignored by ROM and absent memory. Returns whether the byte now reads as value.
    bool Write(uint16_t address, uint8_t value);

    // Erases the flash segment holding address; false (nothing erased) when address is not flash or
    // its segment is locked.
    bool EraseSegment(uint16_t address);
    // Erases every segment of main flash, or of information flash, except a locked one.
    void EraseAll(MemoryKind kind);

    // RAM and peripherals lose their contents; they come up with junk again.
    void PowerLoss();

    // Factory access for tests: stores bytes as they are into any present memory, ROM and flash
    // included, bypassing the flash rules. Returns false when some fell into absent memory (those
    // are dropped).
    bool Load(uint16_t address, std::span<const uint8_t> bytes);
    std::vector<uint8_t> Dump(uint16_t address, std::size_t count) const;

    const Msp430Profile& Profile() const { return *profile_; }

private:
    bool Locked(uint16_t address) const;
    void Junk(const MemoryRegion& region);

    const Msp430Profile* profile_;
    std::array<uint8_t, Size> bytes_{};
};

}  // namespace vantor::sim
