// The rows of the memory map table, each group with the TI documents it comes from.
//
// Chip IDs: SLAU319 "MSP430 Flash Devices Bootloader (BSL)" revision AF, section 5, the device
// tables ("Chip ID data": F149h for the F13x/F14x, F112h for the F11x1, F413h for the F41x, ...),
// and the device list of SLAU320 ("MSP430 Programming With the JTAG Interface"), which names the
// same word at 0FF0 for every flash part. Maps: each group's data sheet, the "Memory Organization"
// table (RAM, information memory and main flash with their addresses) and its "Flash Memory"
// section (segment sizes); where a data sheet gives sizes only, the flash ends at FFFF and RAM
// starts at 0200 as the family user's guide has it (SLAU049 1xx, SLAU144 2xx, SLAU056 4xx).
#include "bootload/part_memory.h"

#include <algorithm>
#include <cctype>

namespace vantor {

namespace {

constexpr AddressSpan None{};
// The low 2 KB of RAM that starts at 1100, seen again at 0200-09FF (SLAS368 F161x, SLAS547,
// SLAS541 and SLAS508: "Mirrored").
constexpr AddressSpan LowMirror{0x0200, 0x09FF};

// 1xx and 4xx parts: two information segments of 128 bytes, A and B, neither locked; main flash
// in segments of 512 bytes (SLAU049 and SLAU056, "Flash Memory Segmentation").
constexpr PartMemory Old(const char* name, uint16_t id, AddressSpan ram, uint32_t mainFirst, uint32_t mainLast = 0xFFFF)
{
    return {name, id, 0, ram, None, 128, {mainFirst, mainLast}, 512, false};
}
constexpr PartMemory OldHighRam(const char* name, uint16_t id, uint32_t ramLast, uint32_t mainFirst)
{
    return {name, id, 0, {0x1100, ramLast}, LowMirror, 128, {mainFirst, 0xFFFF}, 512, false};
}
// 2xx parts: four information segments of 64 bytes, D to A, with A (10C0-10FF, the calibration
// data) locked by LOCKA unless a program clears it (SLAU144, "Flash Memory Controller",
// "Segment A"); main flash in segments of 512 bytes.
constexpr PartMemory New(const char* name, uint16_t id, AddressSpan ram, uint32_t mainFirst, uint32_t mainLast = 0xFFFF)
{
    return {name, id, 0, ram, None, 64, {mainFirst, mainLast}, 512, true};
}
constexpr PartMemory NewHighRam(const char* name, uint16_t id, uint32_t ramLast, uint32_t mainFirst,
                                uint32_t mainLast = 0xFFFF)
{
    return {name, id, 0, {0x1100, ramLast}, LowMirror, 64, {mainFirst, mainLast}, 512, true};
}

constexpr AddressSpan Ram(uint32_t last)
{
    return {0x0200, last};
}

const PartMemory Rows[] = {
    // MSP430F11x1A, SLAS241: 1, 2, 4 KB flash; 128 or 256 bytes RAM. Chip ID F112h (SLAU319 5, 1.10 table).
    Old("F1101", 0xF112, Ram(0x027F), 0xFC00),
    Old("F1111", 0xF112, Ram(0x027F), 0xF800),
    Old("F1121", 0xF112, Ram(0x02FF), 0xF000),
    // MSP430F11x2 and F12x2, SLAS361: 4 or 8 KB flash, 256 bytes RAM. Chip IDs 1132h and 1232h (SLAU320).
    Old("F1122", 0x1132, Ram(0x02FF), 0xF000),
    Old("F1132", 0x1132, Ram(0x02FF), 0xE000),
    Old("F1222", 0x1232, Ram(0x02FF), 0xF000),
    Old("F1232", 0x1232, Ram(0x02FF), 0xE000),
    // MSP430F12x, SLAS312: 4 or 8 KB flash, 256 bytes RAM. Chip ID F123h (SLAU320).
    Old("F122", 0xF123, Ram(0x02FF), 0xF000),
    Old("F123", 0xF123, Ram(0x02FF), 0xE000),
    // MSP430F13x and F14x, SLAS272 ("Device Comparison": 8 to 60 KB flash, 256 bytes to 2 KB RAM).
    // Chip ID F149h for all of them (SLAU319 5, the 1.10 table).
    Old("F133", 0xF149, Ram(0x02FF), 0xE000),
    Old("F135", 0xF149, Ram(0x03FF), 0xC000),
    Old("F147", 0xF149, Ram(0x05FF), 0x8000),
    Old("F148", 0xF149, Ram(0x09FF), 0x4000),
    Old("F149", 0xF149, Ram(0x09FF), 0x1100),
    // MSP430F15x and F16x, SLAS368: 16 to 60 KB flash, 512 bytes to 2 KB RAM. Chip ID F169h (SLAU319 5,
    // the 1.60 table).
    Old("F155", 0xF169, Ram(0x03FF), 0xC000),
    Old("F156", 0xF169, Ram(0x05FF), 0xA000),
    Old("F157", 0xF169, Ram(0x05FF), 0x8000),
    Old("F167", 0xF169, Ram(0x05FF), 0x8000),
    Old("F168", 0xF169, Ram(0x09FF), 0x4000),
    Old("F169", 0xF169, Ram(0x09FF), 0x1100),
    // MSP430F161x, SLAS368: RAM from 1100 (5 or 10 KB), 32 to 55 KB flash above it. Chip ID F16Ch
    // (SLAU319 5, the 1.60 table).
    OldHighRam("F1610", 0xF16C, 0x24FF, 0x8000),
    OldHighRam("F1611", 0xF16C, 0x38FF, 0x4000),
    OldHighRam("F1612", 0xF16C, 0x24FF, 0x2500),
    // MSP430F21x1, SLAS439: 1 to 8 KB flash, 128 or 256 bytes RAM; F21x2, SLAS578: 2 to 8 KB flash,
    // 256 or 512 bytes RAM. Chip ID F213h for both (SLAU320).
    New("F2101", 0xF213, Ram(0x027F), 0xFC00),
    New("F2111", 0xF213, Ram(0x027F), 0xF800),
    New("F2121", 0xF213, Ram(0x02FF), 0xF000),
    New("F2131", 0xF213, Ram(0x02FF), 0xE000),
    New("F2112", 0xF213, Ram(0x02FF), 0xF800),
    New("F2122", 0xF213, Ram(0x03FF), 0xF000),
    New("F2132", 0xF213, Ram(0x03FF), 0xE000),
    // MSP430F22x2 and F22x4, SLAS504: 8, 16 or 32 KB flash, 512 bytes or 1 KB RAM. Chip ID F227h
    // (SLAU319 5, the 2.02 table).
    New("F2232", 0xF227, Ram(0x03FF), 0xE000),
    New("F2234", 0xF227, Ram(0x03FF), 0xE000),
    New("F2252", 0xF227, Ram(0x03FF), 0xC000),
    New("F2254", 0xF227, Ram(0x03FF), 0xC000),
    New("F2272", 0xF227, Ram(0x05FF), 0x8000),
    New("F2274", 0xF227, Ram(0x05FF), 0x8000),
    // MSP430F23x0, SLAS518: 8 to 32 KB flash, 1 or 2 KB RAM. Chip ID F237h (SLAU320).
    New("F2330", 0xF237, Ram(0x05FF), 0xE000),
    New("F2350", 0xF237, Ram(0x09FF), 0xC000),
    New("F2370", 0xF237, Ram(0x09FF), 0x8000),
    // MSP430F23x, F24x, F24x1 and F2410, SLAS547: 8 to 60 KB flash; 1 or 2 KB RAM from 0200, or 4 KB
    // from 1100. Chip ID F249h (SLAU320).
    New("F233", 0xF249, Ram(0x05FF), 0xE000),
    New("F235", 0xF249, Ram(0x09FF), 0xC000),
    NewHighRam("F247", 0xF249, 0x20FF, 0x8000),
    NewHighRam("F2471", 0xF249, 0x20FF, 0x8000),
    NewHighRam("F248", 0xF249, 0x20FF, 0x4000),
    NewHighRam("F2481", 0xF249, 0x20FF, 0x4000),
    New("F249", 0xF249, Ram(0x09FF), 0x1100),
    New("F2491", 0xF249, Ram(0x09FF), 0x1100),
    NewHighRam("F2410", 0xF249, 0x20FF, 0x2100),
    // MSP430F241x and F261x (MSP430X), SLAS541 Table 9-8: 92 to 120 KB flash up to 1FFFF, 4 or 8 KB
    // RAM from 1100. Chip ID F26Fh (SLAU320).
    NewHighRam("F2416", 0xF26F, 0x20FF, 0x2100, 0x18FFF),
    NewHighRam("F2417", 0xF26F, 0x30FF, 0x3100, 0x19FFF),
    NewHighRam("F2418", 0xF26F, 0x30FF, 0x3100, 0x1FFFF),
    NewHighRam("F2419", 0xF26F, 0x20FF, 0x2100, 0x1FFFF),
    NewHighRam("F2616", 0xF26F, 0x20FF, 0x2100, 0x18FFF),
    NewHighRam("F2617", 0xF26F, 0x30FF, 0x3100, 0x19FFF),
    NewHighRam("F2618", 0xF26F, 0x30FF, 0x3100, 0x1FFFF),
    NewHighRam("F2619", 0xF26F, 0x20FF, 0x2100, 0x1FFFF),
    // MSP430F41x, SLAS340: 4 to 32 KB flash, 256 bytes to 1 KB RAM. Chip ID F413h (SLAU319 5, the
    // 1.40 table).
    Old("F412", 0xF413, Ram(0x02FF), 0xF000),
    Old("F413", 0xF413, Ram(0x02FF), 0xE000),
    Old("F415", 0xF413, Ram(0x03FF), 0xC000),
    Old("F417", 0xF413, Ram(0x05FF), 0x8000),
    // MSP430F42x, SLAS397: 8 to 32 KB flash, 256 bytes to 1 KB RAM. Chip ID F427h (SLAU320).
    Old("F423", 0xF427, Ram(0x02FF), 0xE000),
    Old("F425", 0xF427, Ram(0x03FF), 0xC000),
    Old("F427", 0xF427, Ram(0x05FF), 0x8000),
    // MSP430F43x and F44x, SLAS344: 16 to 60 KB flash, 512 bytes to 2 KB RAM. Chip ID F449h; the
    // F43x in 80 pins report F437h (SLAU320).
    {"F435", 0xF437, 0xF449, Ram(0x03FF), None, 128, {0xC000, 0xFFFF}, 512, false},
    {"F436", 0xF437, 0xF449, Ram(0x05FF), None, 128, {0xA000, 0xFFFF}, 512, false},
    {"F437", 0xF437, 0xF449, Ram(0x05FF), None, 128, {0x8000, 0xFFFF}, 512, false},
    Old("F447", 0xF449, Ram(0x05FF), 0x8000),
    Old("F448", 0xF449, Ram(0x09FF), 0x4000),
    Old("F449", 0xF449, Ram(0x09FF), 0x1100),
    // MSP430FG43x, SLAS380: 32 to 60 KB flash, 1 or 2 KB RAM. Chip ID F439h (SLAU320).
    Old("FG437", 0xF439, Ram(0x05FF), 0x8000),
    Old("FG438", 0xF439, Ram(0x09FF), 0x4000),
    Old("FG439", 0xF439, Ram(0x09FF), 0x1100),
    // MSP430FG461x (MSP430X), SLAS508: 92 to 120 KB flash up to 1FFFF, 4 or 8 KB RAM from 1100, and
    // the information memory in four segments of 64 bytes ("Flash Memory (FG461x Devices Only)").
    // Chip ID F46Fh (SLAU320).
    {"FG4616", 0xF46F, 0, {0x1100, 0x20FF}, LowMirror, 64, {0x2100, 0x18FFF}, 512, false},
    {"FG4617", 0xF46F, 0, {0x1100, 0x30FF}, LowMirror, 64, {0x3100, 0x19FFF}, 512, false},
    {"FG4618", 0xF46F, 0, {0x1100, 0x30FF}, LowMirror, 64, {0x3100, 0x1FFFF}, 512, false},
    {"FG4619", 0xF46F, 0, {0x1100, 0x20FF}, LowMirror, 64, {0x2100, 0x1FFFF}, 512, false},
};

struct ChipIdGroup {
    uint16_t chipId;
    const char* name;
};

const ChipIdGroup Groups[] = {
    {0xF112, "F11x1"},
    {0x1132, "F11x2"},
    {0x1232, "F12x2"},
    {0xF123, "F12x"},
    {0xF149, "F13x/F14x"},
    {0xF169, "F15x/F16x"},
    {0xF16C, "F161x"},
    {0xF213, "F21x1/F21x2"},
    {0xF227, "F22x2/F22x4"},
    {0xF237, "F23x0"},
    {0xF249, "F23x/F24x/F24x1/F2410"},
    {0xF26F, "F241x/F261x"},
    {0xF413, "F41x"},
    {0xF427, "F42x"},
    {0xF437, "F43x (80 pins)"},
    {0xF449, "F43x/F44x"},
    {0xF439, "FG43x"},
    {0xF46F, "FG461x"},
};

std::string Normalised(std::string_view name)
{
    std::string upper;
    for (const char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.starts_with("MSP430"))
        upper.erase(0, 6);
    return upper;
}

size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The smallest span that holds both; either may be none.
AddressSpan Hull(AddressSpan a, AddressSpan b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

}  // namespace

std::span<const PartMemory> PartMemories()
{
    return Rows;
}

const PartMemory* FindPartMemory(std::string_view name)
{
    const std::string wanted = Normalised(name);
    for (const PartMemory& part : Rows)
        if (wanted == part.name)
            return &part;
    return nullptr;
}

std::vector<std::string> ClosePartNames(std::string_view name)
{
    constexpr size_t Most = 6;
    const std::string wanted = Normalised(name);
    std::vector<std::string> close;
    // Names the text begins (F14: F147, F148, F149), then those a typing slip away.
    for (const PartMemory& part : Rows)
        if (!wanted.empty() && std::string_view(part.name).starts_with(wanted) && close.size() < Most)
            close.emplace_back(part.name);
    for (size_t distance = 1; distance <= 2 && close.empty(); ++distance)
        for (const PartMemory& part : Rows)
            if (EditDistance(wanted, part.name) == distance && close.size() < Most)
                close.emplace_back(part.name);
    return close;
}

std::string ChipIdGroupName(uint16_t chipId)
{
    for (const ChipIdGroup& group : Groups)
        if (group.chipId == chipId)
            return group.name;
    return {};
}

std::optional<uint16_t> ChipIdOfProcessorType(std::string_view processorType)
{
    if (processorType.size() < 4)
        return std::nullopt;
    uint16_t id = 0;
    for (const char c : processorType.substr(0, 4)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        id = static_cast<uint16_t>(id << 4 | digit);
    }
    return id;
}

std::optional<PartMemory> GroupMemory(uint16_t chipId)
{
    const auto group =
        std::find_if(std::begin(Groups), std::end(Groups), [&](const ChipIdGroup& g) { return g.chipId == chipId; });
    if (group == std::end(Groups))
        return std::nullopt;
    PartMemory all{group->name, chipId, 0, None, None, 0, None, 0, true};
    // RAM in two places at most: from 0200 below the boot ROM, and from 1100 where some parts have it.
    AddressSpan low;
    AddressSpan high;
    bool any = false;
    for (const PartMemory& part : Rows) {
        if (!part.Reports(chipId))
            continue;
        any = true;
        for (const AddressSpan span : {part.ram, part.ramMirror}) {
            if (span.Empty())
                continue;
            AddressSpan& into = span.first < BootRomSpan.first ? low : high;
            into = Hull(into, span);
        }
        all.main = Hull(all.main, part.main);
        all.infoSegment = std::max(all.infoSegment, part.infoSegment);
        all.mainSegment = std::max(all.mainSegment, part.mainSegment);
        // Refused only where every one of them keeps it locked.
        all.infoALocked = all.infoALocked && part.infoALocked;
    }
    if (!any)
        return std::nullopt;
    all.ram = high.Empty() ? low : high;
    all.ramMirror = high.Empty() ? None : low;
    return all;
}

namespace {

// The low memory every part of the packet loaders shares (SLAU208 "Memory Organization" for the
// 5xx/6xx, SLAU367 for the FR5xx/FR6xx and SLAU445 for the FR4xx/FR2xx, and the parts' data sheets'
// memory organization tables): the loader's memory 1000-17FF, the information memory 1800-19FF
// (flash: four segments of 128 bytes, D to A, A at 1980 locked by LOCKA after every reset; FRAM:
// 512 bytes without segments), the device descriptor from 1A00.
constexpr AddressSpan PacketLoaderArea{0x1000, 0x17FF};
constexpr AddressSpan PacketInfo{0x1800, 0x19FF};
constexpr AddressSpan PacketInfoA{0x1980, 0x19FF};

constexpr PacketPartMemory Flash(const char* name, uint16_t id, AddressSpan descriptor, AddressSpan ram,
                                 AddressSpan main)
{
    return {name, id, PacketPartKind::Flash5xx, PacketLoaderArea, PacketInfo, 128, PacketInfoA, descriptor, ram,
            main, 512};
}
constexpr PacketPartMemory Fram(const char* name, uint16_t id, PacketPartKind kind, AddressSpan descriptor,
                                AddressSpan ram, AddressSpan main)
{
    return {name, id, kind, PacketLoaderArea, PacketInfo, 0, None, descriptor, ram, main, 0};
}

const PacketPartMemory PacketRows[] = {
    // MSP430F543xA, SLAS655 ("Memory Organization": RAM 1C00-5BFF, flash 5C00-45BFF, 256 KB; device
    // ID 8005h at 1A04 in its device descriptor table).
    Flash("F5438A", 0x8005, {0x1A00, 0x1AFF}, {0x1C00, 0x5BFF}, {0x5C00, 0x45BFF}),
    // CC430F513x, SLAS555 (RAM 1C00-2BFF, flash 8000-FFFF, 32 KB, for the CC430F5147; device ID 8138h
    // at 1A04 in its device descriptor table). Its loader is a USCI UART one (SLAU319's device list).
    Flash("CC430F5147", 0x8138, {0x1A00, 0x1AFF}, {0x1C00, 0x2BFF}, {0x8000, 0xFFFF}),
    // MSP430FR59xx, SLAS704 ("Memory Organization": RAM 1C00-23FF, FRAM 4400-13FFF, 64 KB; device ID
    // 8169h for the FR5969).
    Fram("FR5969", 0x8169, PacketPartKind::FramFr5, {0x1A00, 0x1AFF}, {0x1C00, 0x23FF}, {0x4400, 0x13FFF}),
    // MSP430FR599x, SLASE54 (RAM 1C00-2BFF, FRAM 4000-43FFF, 256 KB; device ID 82A1h for the FR5994).
    Fram("FR5994", 0x82A1, PacketPartKind::FramFr5, {0x1A00, 0x1AFF}, {0x1C00, 0x2BFF}, {0x4000, 0x43FFF}),
    // MSP430FR235x, SLASEC4 (RAM 2000-2FFF, FRAM 8000-FFFF, 32 KB; device ID 830Ch for the FR2355).
    Fram("FR2355", 0x830C, PacketPartKind::FramFr23, {0x1A00, 0x1A7F}, {0x2000, 0x2FFF}, {0x8000, 0xFFFF}),
    // MSP430FR413x, SLAS865 (RAM 2000-27FF, FRAM C400-FFFF, 15 KB; device ID 81F0h for the FR4133).
    Fram("FR4133", 0x81F0, PacketPartKind::FramFr4, {0x1A00, 0x1A7F}, {0x2000, 0x27FF}, {0xC400, 0xFFFF}),
};

}  // namespace

std::span<const PacketPartMemory> PacketPartMemories()
{
    return PacketRows;
}

const PacketPartMemory* FindPacketPartByDeviceId(uint16_t deviceId)
{
    const auto* row =
        std::ranges::find_if(PacketRows, [&](const PacketPartMemory& part) { return part.deviceId == deviceId; });
    return row == std::end(PacketRows) ? nullptr : row;
}

const PacketPartMemory* FindPacketPartMemory(std::string_view name)
{
    const std::string wanted = Normalised(name);
    const auto* row =
        std::ranges::find_if(PacketRows, [&](const PacketPartMemory& part) { return Normalised(part.name) == wanted; });
    return row == std::end(PacketRows) ? nullptr : row;
}

}  // namespace vantor
