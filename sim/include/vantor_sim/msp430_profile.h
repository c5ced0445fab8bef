// What sets one simulated MSP430 apart from another: its memory map, the processor information in
// its boot ROM, the version and quirks of its bootstrap loader, and its flash timing. The built-in
// profiles are listed (with their sources) in sim/README.md. Addresses have 32 bits: the MSP430X
// parts (F2619, FG4619) have flash up to 0x1FFFF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/loader_options.h"
#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

enum class MemoryKind : uint8_t {
    Absent,       // nothing answers: reads give the vacant-memory value, writes vanish
    Peripherals,  // 0x0000-0x01FF, modelled as plain storage
    Ram,
    BootRom,  // the bootstrap loader's ROM, processor information at 0x0FF0
    InfoFlash,
    MainFlash,
};

// "absent", "peripherals", "RAM", "boot ROM", "information flash", "main flash".
std::string_view KindName(MemoryKind kind);

struct MemoryRegion {
    MemoryKind kind = MemoryKind::Absent;
    uint32_t first = 0;
    uint32_t last = 0;
    // Flash only: erase segments are aligned to their size and clipped to the region, so a main
    // flash starting at 0x1100 has a first segment of 0x1100-0x11FF.
    uint32_t segmentSize = 0;
    // RAM only: the region shows the RAM from this address on rather than its own, as 0x0200-0x09FF
    // shows 0x1100-0x18FF on the F261x and FG461x.
    std::optional<uint32_t> mirrorOf{};

    bool Contains(uint32_t address) const { return address >= first && address <= last; }
};

// Flash programming and erase in cycles of the flash timing generator, as the data sheets give them.
struct FlashTiming {
    uint32_t clockHz = 350'000;  // the generator runs between 257 and 476 kHz
    uint32_t writeCycles = 35;   // one byte or word
    uint32_t segmentEraseCycles = 4819;
    uint32_t massEraseCycles = 5297;

    Duration Cycles(uint64_t cycles) const;
};

struct Msp430Profile {
    std::string name;         // what --device takes
    std::string description;  // one line for --list-devices
    // The bytes at 0x0FF0, 0x0FF1, 0x0FF2: the host shows "F149" for F1 49 00.
    std::array<uint8_t, 3> typeBytes{};
    // At 0x0FFA and 0x0FFB; shown in hexadecimal, so 0x01 0x10 reads "1.10".
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    std::vector<MemoryRegion> regions;  // disjoint; every address not in one is absent
    // An information segment that the flash controller keeps locked (segment A of the 2xx parts,
    // which holds the calibration constants): neither written nor erased, not even by a mass erase.
    std::optional<uint32_t> lockedSegment;
    // Factory contents of that segment (or of anything else), loaded when the device is made.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> factoryContents;

    // The loader of version 1.10 cannot read or write flash correctly without the patch.
    bool needsPatch = false;
    // From 1.40 on the loader compares each written byte with the flash and refuses the frame when
    // one differs.
    bool verifiesWrites = false;
    // Programming time counts per 16-bit word rather than per byte.
    bool wordAccess = false;
    // Erase check (0x1C) and version (0x1E): loaders from 1.50 on, except the 2.x family.
    bool extendedCommands = false;
    // Change baud rate (0x20): loaders from 1.60 on, the 2.x family included.
    bool changeBaudRate = false;
    // Set memory offset (0x21): loaders from 2.12 on, on the parts with memory above 0xFFFF.
    bool memoryOffset = false;
    // The cumulative mass erase time the part's data sheet asks for; zero when one erase cycle is
    // enough. Only LoaderOptions::strictMassErase makes the model hold the flash to it.
    Duration cumulativeMassErase{};
    // 2.x: a wrong password mass-erases the flash, unless the key word holds 0x0000; 0xAA55 there
    // disables the loader altogether.
    std::optional<uint16_t> loaderKeyAddress;

    FlashTiming timing;
    // TI's answers and the stricter rules: all on, as TI documents the loaders, unless a test or
    // user asks for the kinder model (LoaderOptions::Lenient).
    LoaderOptions options = LoaderOptions::AsDocumented();

    const MemoryRegion* RegionAt(uint32_t address) const;
    MemoryKind KindAt(uint32_t address) const;
    // One past the highest address of any region: 0x10000 on the 64 KB parts.
    uint32_t AddressEnd() const;
    bool NeedsPatchByVersion() const;  // the host's rule: major <= 1 and minor <= 0x10
    // Loaders from 1.30 on reach 0x0100 and up in 16-bit words, below in bytes.
    bool AccessesWords() const;
};

// The built-in profiles, the default first.
std::span<const Msp430Profile> Msp430Profiles();
const Msp430Profile& DefaultMsp430Profile();
// The profile of that name (case-insensitive), or nothing.
const Msp430Profile* FindMsp430Profile(std::string_view name);
// "F149|F149-1.10|..." for option help.
std::string Msp430ProfileNames();

}  // namespace vantor::sim
