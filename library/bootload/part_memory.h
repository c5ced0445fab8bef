// The memory maps of the parts the ROM bootstrap loader serves (F1xx, F2xx, F4xx, the MSP430X
// F241x/F261x and FG461x among them), with the chip ID each reports at 0x0FF0: what lies where,
// so that an image can be held against the part before anything is erased or written.
//
// Data only, on the C++ standard library alone: the engine and the image checker (vantor, the
// dialog programs) compile it in alike. Addresses are 32 bits wide; main flash runs on above
// FFFF on the MSP430X parts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// first..last, both included; none where first > last.
struct AddressSpan {
    uint32_t first = 1;
    uint32_t last = 0;
    constexpr bool Empty() const { return first > last; }
    constexpr bool Holds(uint32_t address) const { return address >= first && address <= last; }
    constexpr uint32_t Size() const { return Empty() ? 0 : last - first + 1; }
};

// The same on every part of these families (the family user's guides, "Memory Organization";
// SLAU319 section 5, "BSL vector address" 0C00h): peripheral registers, the boot ROM that holds
// the loader, the information memory and, on the 2xx parts, its segment A.
inline constexpr AddressSpan PeripheralSpan{0x0000, 0x01FF};
inline constexpr AddressSpan BootRomSpan{0x0C00, 0x0FFF};
inline constexpr AddressSpan InfoSpan{0x1000, 0x10FF};
inline constexpr AddressSpan InfoSegmentASpan{0x10C0, 0x10FF};

// One part, or several with the same map.
struct PartMemory {
    const char* name;      // "F149", as TI's part number reads after "MSP430"
    uint16_t chipId;       // the bytes at 0FF0 and 0FF1: F1 49 is 0xF149
    uint16_t otherChipId;  // a second one some packages report; 0: none
    AddressSpan ram;
    // Where RAM lies from 1100 up, its first 2 KB answer at 0200-09FF as well.
    AddressSpan ramMirror;
    uint32_t infoSegment;  // information memory 1000-10FF in segments of this size
    AddressSpan main;      // main flash, the interrupt vectors at its top below 10000 included
    uint32_t mainSegment;
    // Segment A (10C0-10FF) is kept locked by the flash controller, the mass erase included.
    bool infoALocked;

    bool Reports(uint16_t id) const { return id == chipId || (otherChipId != 0 && id == otherChipId); }
};

// Every row, in the order `vantor parts` lists them.
std::span<const PartMemory> PartMemories();

// The row of that name, any case, with or without "MSP430" before it; none when unknown.
const PartMemory* FindPartMemory(std::string_view name);

// Up to a few known names close to the one given (same family, a digit off), for a usage error.
std::vector<std::string> ClosePartNames(std::string_view name);

// The name of the parts that report the chip ID ("F13x/F14x" for F149); empty when unknown.
std::string ChipIdGroupName(uint16_t chipId);

// The chip ID in the processor type the engine shows ("F149", "F2274": its first four hex digits).
std::optional<uint16_t> ChipIdOfProcessorType(std::string_view processorType);

// What some part that reports the chip ID has: every span of the group's rows together, so that
// an image good for any of them passes. Named by the group. None for an unknown chip ID.
std::optional<PartMemory> GroupMemory(uint16_t chipId);

// The parts of the packet loaders (5xx/6xx flash, FRxx FRAM): their map has another shape (the
// loader's own memory 1000-17FF, information memory 1800-19FF, the device descriptor from 1A00,
// main memory above RAM and on above FFFF), and the loader names them by the device ID of their
// device descriptor (the word at 1A04), which the engine reads after the password.
enum class PacketPartKind : uint8_t {
    Flash5xx,  // F5xx/F6xx: flash, segment erase, information segment A locked
    FramFr5,   // FR5xx/FR6xx: its mass erase keeps the information memory
    FramFr23,  // FR23xx/FR25xx/FR26xx: its mass erase erases the information memory too
    FramFr4,   // FR4xx/FR2xx below FR23xx: no mass erase command
};

struct PacketPartMemory {
    const char* name;   // "F5438A"
    uint16_t deviceId;  // the device descriptor's word at 1A04: 0x8005 for the F5438A
    PacketPartKind kind;
    AddressSpan loader;      // the loader's own memory: never written through it
    AddressSpan info;        // information memory
    uint32_t infoSegment;    // flash: 128; FRAM: 0 (no segments)
    AddressSpan infoA;       // the information segment kept locked; empty where none is
    AddressSpan descriptor;  // the device descriptor (TLV), written at the factory
    AddressSpan ram;
    AddressSpan main;      // main memory, the interrupt vectors at FF80-FFFF included
    uint32_t mainSegment;  // flash: 512; FRAM: 0
    bool Fram() const { return kind != PacketPartKind::Flash5xx; }
    // One past the highest address of its memory.
    uint32_t End() const { return main.last + 1; }
};

std::span<const PacketPartMemory> PacketPartMemories();
// The row of the part that reports deviceId; none when unknown.
const PacketPartMemory* FindPacketPartByDeviceId(uint16_t deviceId);
// The row of that name, any case, with or without "MSP430" before it; none when unknown.
const PacketPartMemory* FindPacketPartMemory(std::string_view name);

}  // namespace vantor
