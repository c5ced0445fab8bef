// What sets one MSP430 of the 5xx/6xx and FRxx generation apart from another, as its bootstrap
// loader shows it: memory map, device descriptor (TLV) with the device ID, the four version bytes,
// the loader's buffer, and what a mass erase and a wrong password do in its family. The built-in
// profiles and their sources are listed in sim/README.md ("The 5xx/6xx and FRxx target").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

// The loader families that differ in what they do (SLAU319 chapter 3 for the flash parts, SLAU550
// section 4.1.5.3 for the FRAM parts).
enum class Bsl5Family : uint8_t {
    Flash5xx,  // F5xx/F6xx: flash, segment erase, info lock, TX buffer size
    FramFr5,   // FR5xx/FR6xx: mass erase gives no answer and keeps the information memory
    FramFr23,  // FR23xx/FR25xx/FR26xx: mass erase answers and erases the information memory too
    FramFr4,   // FR4xx/FR21xx/FR20xx: no mass erase command; a wrong password erases instead
};

// "5xx/6xx flash", "FR5xx/FR6xx", "FR23xx", "FR4xx".
std::string_view FamilyName(Bsl5Family family);

enum class Bsl5MemoryKind : uint8_t {
    Absent,       // reads 0xFF, keeps nothing
    Peripherals,  // plain storage
    Ram,
    LoaderArea,  // the loader's own memory: readable, not writable through the loader
    Descriptor,  // device descriptor (TLV), written at the factory
    InfoFlash,
    MainFlash,
    InfoFram,
    MainFram,
};

std::string_view KindName(Bsl5MemoryKind kind);

struct Bsl5Region {
    Bsl5MemoryKind kind = Bsl5MemoryKind::Absent;
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t segmentSize = 0;  // flash only: 512 main, 128 information (SLAU208 flash chapter)

    bool Contains(uint32_t address) const { return address >= first && address <= last; }
};

struct Bsl5Profile {
    std::string name;         // what --device takes
    std::string description;  // one line for --list-devices
    Bsl5Family family = Bsl5Family::Flash5xx;
    std::vector<Bsl5Region> regions;  // disjoint, by address
    // The device ID word in the device descriptor, stored low byte first at descriptorIdAddress
    // (0x1A04 on every part here: SLAU208 and SLAU367/SLAU445, "Device Descriptor Table").
    uint16_t deviceId = 0;
    uint32_t descriptorIdAddress = 0x1A04;
    // TX BSL version: vendor, command interpreter, API, interface (00-2F Timer_A UART, 50-6F USCI
    // UART, 70-8F eUSCI UART) (SLAU319 section 3.7.3; the figures per part from its device list).
    std::array<uint8_t, 4> version{};
    uint16_t bufferSize = 260;
    // Information segment A (calibration data on the flash parts): kept locked until command 13.
    std::optional<uint32_t> lockedInfoA;
    // Commands the family does not have answer "unknown command".
    bool hasSegmentErase = false;  // 12
    bool hasInfoLock = false;      // 13
    bool hasMassErase = true;      // 15
    bool hasBufferSize = false;    // 1A
    // TX BSL version needs the password first (SLAU550 Table 4-9 on the FRAM parts).
    bool versionProtected = false;
    // How long a FRAM part is silent while it erases itself after a wrong password or a mass erase
    // that gives no answer. TI gives no figure; its own scripts wait about 2 s. Tests shorten it.
    Duration erasePause = std::chrono::milliseconds(2000);
    // Flash timing from the data sheet's flash memory table, maximum figures: one word (or byte)
    // programmed, and one erase (segment or mass). The loader hears nothing meanwhile: the CPU waits
    // for the flash. Zero on the FRAM parts, which write at memory speed and need no erase.
    Duration wordProgramTime{};
    Duration eraseTime{};
    // The fastest rate the change baud rate command takes; faster codes are answered 56.
    uint32_t fastestBaud = 115200;

    const Bsl5Region* RegionAt(uint32_t address) const;
    Bsl5MemoryKind KindAt(uint32_t address) const;
    uint32_t AddressEnd() const;  // one past the highest address of any region
    bool IsFram() const { return family != Bsl5Family::Flash5xx; }
    // The memory a mass erase (or a wrong password) erases: main, and information memory where the
    // family erases it too.
    bool ErasesInfo() const { return family == Bsl5Family::FramFr23; }
};

std::span<const Bsl5Profile> Bsl5Profiles();
// The profile of that name (case-insensitive), or nothing.
const Bsl5Profile* FindBsl5Profile(std::string_view name);
// "F5438A|FR5969|..." for option help.
std::string Bsl5ProfileNames();

}  // namespace vantor::sim
