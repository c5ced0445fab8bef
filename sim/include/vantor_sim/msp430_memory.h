// The address space of a simulated MSP430 as its CPU sees it: 64 KiB, or up to 0x1FFFF on the MSP430X
// parts. RAM and peripherals store what is written, flash only clears bits until it is erased (NOR
// flash: a write stores old AND new), the boot ROM and absent memory keep nothing. A RAM mirror
// reads and writes the RAM it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "vantor_sim/msp430_profile.h"

namespace vantor::sim {

// Contiguous blocks of bytes by their start address: what tests load and dump.
using MemoryImage = std::map<uint32_t, std::vector<uint8_t>>;

class Msp430Memory {
public:
    static constexpr uint16_t ProcessorInfo = 0x0FF0;
    static constexpr uint16_t PasswordAddress = 0xFFE0;
    static constexpr std::size_t PasswordSize = 32;

    // A device as it leaves the factory: boot ROM with its processor information, flash erased
    // (except for the profile's factory contents), RAM with power-up junk. The profile must outlive
    // the memory.
    explicit Msp430Memory(const Msp430Profile& profile);

    // One past the highest address the part has: 0x10000, or 0x20000 on the 120 KB parts.
    uint32_t End() const { return static_cast<uint32_t>(bytes_.size()); }
    MemoryKind KindAt(uint32_t address) const
    {
        const MemoryRegion* region = RegionOf(address);
        return region ? region->kind : MemoryKind::Absent;
    }
    bool IsFlash(uint32_t address) const;

    // What a read returns. Absent memory reads as 0x3FFF words (FF at even, 3F at odd addresses),
    // the value vacant MSP430 memory gives.
    uint8_t Read(uint32_t address) const;
    // A CPU write: stored in RAM and peripherals, ANDed into flash (unless the segment is locked),
    // ignored by ROM and absent memory. Returns whether the byte now reads as value.
    bool Write(uint32_t address, uint8_t value);

    // Erases the flash segment holding address; false (nothing erased) when address is not flash or
    // its segment is locked.
    bool EraseSegment(uint32_t address);
    // Erases every segment of main flash, or of information flash, except a locked one.
    void EraseAll(MemoryKind kind);

    // RAM and peripherals lose their contents; they come up with junk again.
    void PowerLoss();

    // Factory access for tests: stores bytes as they are into any present memory, ROM and flash
    // included, bypassing the flash rules. Returns false when some fell into absent memory (those
    // are dropped).
    // Bytes past End() are absent.
    bool Load(uint32_t address, std::span<const uint8_t> bytes);
    std::vector<uint8_t> Dump(uint32_t address, std::size_t count) const;

    const Msp430Profile& Profile() const { return *profile_; }

private:
    static constexpr uint8_t NoRegion = 0xFF;

    const MemoryRegion* RegionOf(uint32_t address) const
    {
        const uint8_t index = address < regionOf_.size() ? regionOf_[address] : NoRegion;
        return index == NoRegion ? nullptr : &profile_->regions[index];
    }
    // Where a byte is kept: a mirror's bytes are those of the RAM it shows.
    static uint32_t Stored(const MemoryRegion& region, uint32_t address)
    {
        return region.mirrorOf ? *region.mirrorOf + (address - region.first) : address;
    }
    bool Locked(uint32_t address) const;
    void Junk(const MemoryRegion& region);

    const Msp430Profile* profile_;
    std::vector<uint8_t> bytes_;
    // The index of the region holding each address (NoRegion: absent), so that every byte the
    // loader touches costs one look-up, whatever the number of regions.
    std::vector<uint8_t> regionOf_;
};

}  // namespace vantor::sim
