#include "vantor_sim/bsl5_profile.h"

#include <algorithm>
#include <cctype>

namespace vantor::sim {

std::string_view FamilyName(Bsl5Family family)
{
    switch (family) {
    case Bsl5Family::Flash5xx: return "5xx/6xx flash";
    case Bsl5Family::FramFr5: return "FR5xx/FR6xx";
    case Bsl5Family::FramFr23: return "FR23xx";
    case Bsl5Family::FramFr4: return "FR4xx";
    }
    return "?";
}

std::string_view KindName(Bsl5MemoryKind kind)
{
    switch (kind) {
    case Bsl5MemoryKind::Absent: return "absent";
    case Bsl5MemoryKind::Peripherals: return "peripherals";
    case Bsl5MemoryKind::Ram: return "RAM";
    case Bsl5MemoryKind::LoaderArea: return "loader memory";
    case Bsl5MemoryKind::Descriptor: return "device descriptor";
    case Bsl5MemoryKind::InfoFlash: return "information flash";
    case Bsl5MemoryKind::MainFlash: return "main flash";
    case Bsl5MemoryKind::InfoFram: return "information FRAM";
    case Bsl5MemoryKind::MainFram: return "main FRAM";
    }
    return "?";
}

const Bsl5Region* Bsl5Profile::RegionAt(uint32_t address) const
{
    for (const Bsl5Region& region : regions)
        if (region.Contains(address))
            return &region;
    return nullptr;
}

Bsl5MemoryKind Bsl5Profile::KindAt(uint32_t address) const
{
    const Bsl5Region* region = RegionAt(address);
    return region ? region->kind : Bsl5MemoryKind::Absent;
}

uint32_t Bsl5Profile::AddressEnd() const
{
    uint32_t end = 0;
    for (const Bsl5Region& region : regions)
        end = std::max(end, region.last + 1);
    return end;
}

namespace {

using K = Bsl5MemoryKind;

// Below the information memory every part here has the same layout: peripherals to 0x0FFF, the
// loader's memory 0x1000-0x17FF, the information memory 0x1800-0x19FF and the device descriptor from
// 0x1A00 (SLAU208 "Memory Map", SLAU367 and SLAU445 likewise; the data sheets' memory organization).
std::vector<Bsl5Region> LowMemory(K info, uint32_t infoSegment, uint32_t descriptorLast)
{
    return {
        {K::Peripherals, 0x0000, 0x0FFF, 0},
        {K::LoaderArea, 0x1000, 0x17FF, 0},
        {K::InfoFram == info ? K::InfoFram : K::InfoFlash, 0x1800, 0x19FF, infoSegment},
        {K::Descriptor, 0x1A00, descriptorLast, 0},
    };
}

// What the 5xx/6xx flash parts share: segments of 512 bytes in main and 128 in information memory,
// segment A locked (SLAU208 flash chapter: 0x1980-0x19FF, LOCKA), erase segment, info lock and TX
// buffer size, and the flash timing every 5xx/6xx data sheet's flash memory table gives (SLAS655 for
// the F5438A, SLAS555 for the CC430F5147: tWord 64-85 us, tErase 23-32 ms; the model takes the
// maximum, what a host must allow for).
Bsl5Profile Flash(std::string name, std::string description, Bsl5Region ram, Bsl5Region main, uint16_t deviceId,
                  std::array<uint8_t, 4> version)
{
    Bsl5Profile p;
    p.name = std::move(name);
    p.description = std::move(description);
    p.family = Bsl5Family::Flash5xx;
    p.regions = LowMemory(K::InfoFlash, 128, 0x1AFF);
    p.regions.push_back(ram);
    p.regions.push_back(main);
    p.deviceId = deviceId;
    p.version = version;
    p.lockedInfoA = 0x1980;
    p.hasSegmentErase = true;
    p.hasInfoLock = true;
    p.hasBufferSize = true;
    p.wordProgramTime = std::chrono::microseconds(85);
    p.eraseTime = std::chrono::milliseconds(32);
    return p;
}

// F5438A data sheet (SLAS655): memory organization, RAM 0x1C00-0x5BFF, flash 0x5C00-0x45BFF; device
// ID Table 9-59, 05h at 01A04h, 80h at 01A05h; the loader on P1.1/P1.2, Timer_A pins. SLAU319's
// device list gives its loader as 00.07.05.04 (Rev F and later; 00.05.04.03 before): interface 04,
// the Timer_A UART (00-2F), not the USCI one.
Bsl5Profile F5438A()
{
    return Flash("F5438A", "256 KB flash, 16 KB RAM, Timer_A UART loader", {K::Ram, 0x1C00, 0x5BFF, 0},
                 {K::MainFlash, 0x5C00, 0x45BFF, 512}, 0x8005, {0x00, 0x07, 0x05, 0x04});
}

// CC430F5147 data sheet (SLAS555): device ID Table 6-55, 38h at 01A04h, 81h at 01A05h; 32 KB flash
// to 0xFFFF, 4 KB RAM from 0x1C00. SLAU319's device list gives the CC430 loader as 00.07.05.53 (Rev
// D and later; 00.05.04.52 before): interface 53, a USCI UART (50-6F).
Bsl5Profile Cc430F5147()
{
    return Flash("CC430F5147", "32 KB flash, 4 KB RAM, USCI UART loader", {K::Ram, 0x1C00, 0x2BFF, 0},
                 {K::MainFlash, 0x8000, 0xFFFF, 512}, 0x8138, {0x00, 0x07, 0x05, 0x53});
}

Bsl5Profile Fram(std::string name, std::string description, Bsl5Family family, uint32_t descriptorLast, Bsl5Region ram,
                 Bsl5Region main, uint16_t deviceId)
{
    Bsl5Profile p;
    p.name = std::move(name);
    p.description = std::move(description);
    p.family = family;
    p.regions = LowMemory(K::InfoFram, 0, descriptorLast);
    p.regions.push_back(ram);
    p.regions.push_back(main);
    p.deviceId = deviceId;
    // API 30 for FRAM, interface 7x for eUSCI UART (SLAU319 section 3.7.3); the interpreter
    // version is chosen here.
    p.version = {0x00, 0x08, 0x30, 0x70};
    p.hasMassErase = family != Bsl5Family::FramFr4;
    p.versionProtected = true;
    return p;
}

std::vector<Bsl5Profile> MakeProfiles()
{
    std::vector<Bsl5Profile> profiles;
    profiles.push_back(F5438A());
    profiles.push_back(Cc430F5147());
    // Data sheets, memory organization: main FRAM with the interrupt vectors at its top. Device IDs:
    // FR5969 SLAS704 Table 6-63, FR5994 SLASE54 Table 9-39, FR4133 SLAS865 Table 9-26 (F0h at 1A04h,
    // 81h at 1A05h); FR2355 as first read from its data sheet (SLASEC4), not checked again here.
    profiles.push_back(Fram("FR5969", "64 KB FRAM, 2 KB RAM, eUSCI UART loader", Bsl5Family::FramFr5, 0x1AFF,
                            {K::Ram, 0x1C00, 0x23FF, 0}, {K::MainFram, 0x4400, 0x13FFF, 0}, 0x8169));
    profiles.push_back(Fram("FR2355", "32 KB FRAM, 4 KB RAM, eUSCI UART loader", Bsl5Family::FramFr23, 0x1A7F,
                            {K::Ram, 0x2000, 0x2FFF, 0}, {K::MainFram, 0x8000, 0xFFFF, 0}, 0x830C));
    profiles.push_back(Fram("FR4133", "15 KB FRAM, 2 KB RAM, eUSCI UART loader", Bsl5Family::FramFr4, 0x1A7F,
                            {K::Ram, 0x2000, 0x27FF, 0}, {K::MainFram, 0xC400, 0xFFFF, 0}, 0x81F0));
    profiles.push_back(Fram("FR5994", "256 KB FRAM, 4 KB RAM, eUSCI UART loader", Bsl5Family::FramFr5, 0x1AFF,
                            {K::Ram, 0x1C00, 0x2BFF, 0}, {K::MainFram, 0x4000, 0x43FFF, 0}, 0x82A1));
    return profiles;
}

bool SameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::span<const Bsl5Profile> Bsl5Profiles()
{
    static const std::vector<Bsl5Profile> profiles = MakeProfiles();
    return profiles;
}

const Bsl5Profile* FindBsl5Profile(std::string_view name)
{
    for (const Bsl5Profile& profile : Bsl5Profiles())
        if (SameName(profile.name, name))
            return &profile;
    return nullptr;
}

std::string Bsl5ProfileNames()
{
    std::string names;
    for (const Bsl5Profile& profile : Bsl5Profiles())
        names += (names.empty() ? "" : "|") + profile.name;
    return names;
}

}  // namespace vantor::sim
