#include "vantor_sim/msp430_memory.h"

#include <algorithm>

namespace vantor::sim {

namespace {

// A fixed pseudo-random pattern: the same junk at every power-up, so runs repeat, but nothing a host
// could mistake for erased flash or zeroed RAM.
uint8_t JunkAt(uint32_t address)
{
    uint32_t x = address * 2654435761u + 0x5bd1e995u;
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return static_cast<uint8_t>(x);
}

uint8_t VacantAt(uint32_t address)
{
    return address % 2 == 0 ? 0xFF : 0x3F;
}

}  // namespace

Msp430Memory::Msp430Memory(const Msp430Profile& profile)
    : profile_(&profile), bytes_(profile.AddressEnd()), regionOf_(profile.AddressEnd(), NoRegion)
{
    for (uint32_t address = 0; address < End(); ++address)
        bytes_[address] = VacantAt(address);
    for (std::size_t index = 0; index < profile.regions.size(); ++index) {
        const MemoryRegion& region = profile.regions[index];
        std::fill(regionOf_.begin() + region.first, regionOf_.begin() + region.last + 1, static_cast<uint8_t>(index));
        switch (region.kind) {
        case MemoryKind::Ram:
        case MemoryKind::Peripherals:
        case MemoryKind::BootRom:
            // The loader's code is not modelled; its ROM holds a pattern like any code would.
            Junk(region);
            break;
        case MemoryKind::InfoFlash:
        case MemoryKind::MainFlash:
            std::fill(bytes_.begin() + region.first, bytes_.begin() + region.last + 1, 0xFF);
            break;
        case MemoryKind::Absent: break;
        }
    }
    // Bytes of the processor information that carry nothing read as 0xFF.
    for (uint32_t a = ProcessorInfo; a < ProcessorInfo + 16u; ++a)
        bytes_[a] = 0xFF;
    bytes_[ProcessorInfo + 0] = profile.typeBytes[0];
    bytes_[ProcessorInfo + 1] = profile.typeBytes[1];
    bytes_[ProcessorInfo + 2] = profile.typeBytes[2];
    bytes_[ProcessorInfo + 10] = profile.versionMajor;
    bytes_[ProcessorInfo + 11] = profile.versionMinor;
    for (const auto& [address, contents] : profile.factoryContents)
        Load(address, contents);
}

bool Msp430Memory::IsFlash(uint32_t address) const
{
    const MemoryKind kind = KindAt(address);
    return kind == MemoryKind::InfoFlash || kind == MemoryKind::MainFlash;
}

uint8_t Msp430Memory::Read(uint32_t address) const
{
    const MemoryRegion* region = RegionOf(address);
    return region ? bytes_[Stored(*region, address)] : VacantAt(address);
}

bool Msp430Memory::Write(uint32_t address, uint8_t value)
{
    const MemoryRegion* region = RegionOf(address);
    if (!region)
        return VacantAt(address) == value;
    uint8_t& stored = bytes_[Stored(*region, address)];
    switch (region->kind) {
    case MemoryKind::Ram:
    case MemoryKind::Peripherals: stored = value; break;
    case MemoryKind::InfoFlash:
    case MemoryKind::MainFlash:
        if (!Locked(address))
            stored &= value;
        break;
    case MemoryKind::BootRom:
    case MemoryKind::Absent: break;
    }
    return stored == value;
}

bool Msp430Memory::Locked(uint32_t address) const
{
    if (!profile_->lockedSegment)
        return false;
    const MemoryRegion* region = RegionOf(address);
    const uint32_t first = *profile_->lockedSegment;
    return region && address >= first && address - first < region->segmentSize;
}

bool Msp430Memory::EraseSegment(uint32_t address)
{
    const MemoryRegion* region = RegionOf(address);
    if (!region || !IsFlash(address) || Locked(address))
        return false;
    const uint32_t aligned = address & ~(region->segmentSize - 1);
    const uint32_t first = std::max(aligned, region->first);
    const uint32_t last = std::min(aligned + region->segmentSize - 1, region->last);
    std::fill(bytes_.begin() + first, bytes_.begin() + last + 1, 0xFF);
    return true;
}

void Msp430Memory::EraseAll(MemoryKind kind)
{
    for (const MemoryRegion& region : profile_->regions) {
        if (region.kind != kind)
            continue;
        for (uint32_t a = region.first; a <= region.last; ++a)
            if (!Locked(a))
                bytes_[a] = 0xFF;
    }
}

void Msp430Memory::PowerLoss()
{
    for (const MemoryRegion& region : profile_->regions)
        if (region.kind == MemoryKind::Ram || region.kind == MemoryKind::Peripherals)
            Junk(region);
}

void Msp430Memory::Junk(const MemoryRegion& region)
{
    // A mirror has no cells of its own; the RAM it shows gets its junk.
    if (region.mirrorOf)
        return;
    for (uint32_t a = region.first; a <= region.last; ++a)
        bytes_[a] = JunkAt(a);
}

bool Msp430Memory::Load(uint32_t address, std::span<const uint8_t> bytes)
{
    bool all = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const uint64_t a = uint64_t{address} + i;
        const MemoryRegion* region = a < End() ? RegionOf(static_cast<uint32_t>(a)) : nullptr;
        if (!region)
            all = false;
        else
            bytes_[Stored(*region, static_cast<uint32_t>(a))] = bytes[i];
    }
    return all;
}

std::vector<uint8_t> Msp430Memory::Dump(uint32_t address, std::size_t count) const
{
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = Read(static_cast<uint32_t>(address + i));
    return bytes;
}

}  // namespace vantor::sim
