#include "vantor_sim/msp430_profile.h"

#include <algorithm>
#include <cctype>

namespace vantor::sim {

std::string_view KindName(MemoryKind kind)
{
    switch (kind) {
    case MemoryKind::Absent: return "absent";
    case MemoryKind::Peripherals: return "peripherals";
    case MemoryKind::Ram: return "RAM";
    case MemoryKind::BootRom: return "boot ROM";
    case MemoryKind::InfoFlash: return "information flash";
    case MemoryKind::MainFlash: return "main flash";
    }
    return "?";
}

Duration FlashTiming::Cycles(uint64_t cycles) const
{
    const std::chrono::nanoseconds time(static_cast<int64_t>(cycles * 1'000'000'000ULL / clockHz));
    return std::chrono::duration_cast<Duration>(time);
}

const MemoryRegion* Msp430Profile::RegionAt(uint32_t address) const
{
    for (const MemoryRegion& region : regions)
        if (region.Contains(address))
            return &region;
    return nullptr;
}

MemoryKind Msp430Profile::KindAt(uint32_t address) const
{
    const MemoryRegion* region = RegionAt(address);
    return region ? region->kind : MemoryKind::Absent;
}

uint32_t Msp430Profile::AddressEnd() const
{
    uint32_t end = 0x10000;
    for (const MemoryRegion& region : regions)
        end = std::max(end, region.last + 1);
    return end;
}

bool Msp430Profile::NeedsPatchByVersion() const
{
    return versionMajor <= 1 && versionMinor <= 0x10;
}

bool Msp430Profile::AccessesWords() const
{
    return (versionMajor << 8 | versionMinor) >= 0x0130;
}

namespace {

// Every part of these families has its peripherals, boot ROM and information flash in the same place.
std::vector<MemoryRegion> Map(uint32_t ramLast, uint32_t infoSegment, uint32_t mainFirst)
{
    return {
        {.kind = MemoryKind::Peripherals, .first = 0x0000, .last = 0x01FF},
        {.kind = MemoryKind::Ram, .first = 0x0200, .last = ramLast},
        {.kind = MemoryKind::BootRom, .first = 0x0C00, .last = 0x0FFF},
        {.kind = MemoryKind::InfoFlash, .first = 0x1000, .last = 0x10FF, .segmentSize = infoSegment},
        {.kind = MemoryKind::MainFlash, .first = mainFirst, .last = 0xFFFF, .segmentSize = 512},
    };
}

// The MSP430X parts of 120 KB (F2619: SLAS541 Table 9-8; FG4619: SLAS508, memory organization):
// 4 KB of RAM at 0x1100-0x20FF, whose lower 2 KB (0x1100-0x18FF) also show at 0x0200-0x09FF, and
// main flash from 0x2100 through 0x1FFFF; 0x0A00-0x0BFF is vacant.
std::vector<MemoryRegion> MapBeyond64K(uint32_t infoSegment)
{
    return {
        {.kind = MemoryKind::Peripherals, .first = 0x0000, .last = 0x01FF},
        {.kind = MemoryKind::Ram, .first = 0x0200, .last = 0x09FF, .mirrorOf = 0x1100},
        {.kind = MemoryKind::BootRom, .first = 0x0C00, .last = 0x0FFF},
        {.kind = MemoryKind::InfoFlash, .first = 0x1000, .last = 0x10FF, .segmentSize = infoSegment},
        {.kind = MemoryKind::Ram, .first = 0x1100, .last = 0x20FF},
        {.kind = MemoryKind::MainFlash, .first = 0x2100, .last = 0x1FFFF, .segmentSize = 512},
    };
}

// Stands in for the calibration constants that the factory leaves in segment A of a 2xx part.
std::vector<uint8_t> CalibrationSegment()
{
    std::vector<uint8_t> bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(0x3C + 7 * i);
    return bytes;
}

// Where each rule comes from. "SLAU319" is TI's MSP430 bootloader user's guide (MSP430 Flash
// Devices Bootloader (BSL), revision AF), "SLAU320" its programming-via-JTAG guide.
//
// - Loader versions: the device tables of SLAU319 section 5 ("Differences Between Devices and
//   Bootloader Versions") give each family its ROM loader: 1.10 on the first F13x/F14x, 1.40 on
//   the F41x, 1.60 on the F15x/F16x, 2.02 on the F21x1, F22x2 and F22x4, a 2.1x loader on the
//   MSP430X parts of 92 to 120 KB (F261x, FG461x, F471xx). The copy of the section 5 tables we could
//   read breaks off after the first one, so the F2619 and FG4619 profiles take 2.12, the first
//   version with the set memory offset command (2.4.4.9), and the chip IDs F26Fh and F46Fh with 00
//   in the third byte: to be checked against the 2.1x table. The default F149 pairs that part's
//   memory with a 1.30 loader on purpose, a loader between the patch and online verification; the
//   F149's own loaders are 1.10 (F149-1.10) and later 1.61.
// - Command set: password, write (RX data block), read (TX data block), segment and main/info
//   erase, mass erase and load PC on every loader (SLAU319 2.2, Table 2-1). Erase check and TX BSL
//   version from 1.50 on, the 2.x family excepted (Table 2-1, note 4: extendedCommands). Change baud
//   rate from 1.60 on (Table 2-1, note 5; 2.4.4.8: changeBaudRate), the 2.x loaders included. Set
//   memory offset from 2.12 on (2.4.4.9: memoryOffset), on the parts beyond 64 KB. A frame whose
//   command the loader lacks is answered DATA_NAK (A0), as are locked commands and bad frames
//   (2.4.4.1).
// - Set memory offset (0x21, frame 80 21 04 04 xx xx OL OH, Table 2-1): the offset rides in the
//   length field, the address field is not used. "Memory Address = Offset Value << 16 + Actual
//   Address" for every later command that takes an address: write, read, segment and main/info
//   erase, load PC (2.4.4.9); the 2.x loaders have no erase check. The model answers it DATA_ACK
//   and keeps it locked until the password, as every command that reaches memory (the copy of 2.2
//   we could read does not list it either way). See Msp430Target for what TI leaves open there.
// - Change baud rate: D1 and D2 (the address field) set the clock, D3 (the length's low byte)
//   selects 9600, 19200 or 38400 baud; DATA_ACK goes out at the old rate and the loader listens at
//   the new one after it (2.4.4.8). No password needed (2.4.4.8). The loader's UART runs 9600 8E1
//   (1.4, UART protocol) and keeps that framing whatever the host set: LoaderOptions::strictLine.
// - Byte or word access: below 1.30 every address is reached in bytes; from 1.30 on 0x0000-0x00FF
//   in bytes and everything above in words (2.4.4.1), which is why write wants an even start
//   address and an even length (2.4.4.2). A word at an odd address is the word at the even address
//   below it (the CPU ignores the address's lowest bit; MSP430x1xx Family User's Guide, SLAU049,
//   "Memory Organization"). A word-wise loader has no way to send half a word, so a read of an odd
//   length there is refused; hosts that met real loaders read and write even sizes both ways. Held
//   to it with LoaderOptions::strictWordAccess.
// - Online verification of writes from 1.40 on (2.4.4.2: verifiesWrites).
// - Password: SLAU319 2.4.4.3 has the loader acknowledge any well-formed password frame, and only
//   the later refusals tell (LoaderOptions::ackWrongPassword); the kinder model answers a wrong one
//   DATA_NAK. TX BSL version needs no password (2.4.4.12; LoaderOptions::openVersionCommand), on
//   the loaders that have the command at all: F169 here.
// - 1.10: byte access only and the ROM bug that PATCH.TXT works around, loaded into RAM and started
//   with load PC before each data block command (SLAU319 5, the 1.10 device table, comment 1, and
//   2.5); the model accepts any patch loaded and started that way (see Msp430Target).
// - Mass erase: one cycle of 5297 flash clocks on the 1xx and 4xx parts, 10593 on the 2xx (their
//   data sheets, tMass Erase); the 1.10 loader's nominal 17.2 ms (SLAU319 5, the 1.10 table). The
//   F41x data sheet also asks for a cumulative mass erase time of 200 ms (tCMErase), reached by
//   repeating the erase: with the fastest flash clock 19 cycles of 11.1 ms (SLAU320 Table 2-10,
//   implementation 1). Held to it with LoaderOptions::strictMassErase (cumulativeMassErase).
//
// Every profile starts with all of LoaderOptions on (LoaderOptions::AsDocumented); each option acts
// only where its rule applies (word access from 1.30, the cumulative erase on the F413, the open
// version command on the F169).
std::vector<Msp430Profile> MakeProfiles()
{
    std::vector<Msp430Profile> profiles;

    Msp430Profile f149;
    f149.name = "F149";
    f149.description = "F1xx, 60 KB flash, 2 KB RAM, loader 1.30: no patch, writes not verified by the loader";
    f149.typeBytes = {0xF1, 0x49, 0x00};
    f149.versionMajor = 0x01;
    f149.versionMinor = 0x30;
    f149.regions = Map(0x09FF, 128, 0x1100);
    profiles.push_back(f149);

    Msp430Profile f149Old = f149;
    f149Old.name = "F149-1.10";
    f149Old.description = "F1xx, 60 KB flash, 2 KB RAM, loader 1.10: flash reads and writes need the patch";
    f149Old.versionMinor = 0x10;
    f149Old.needsPatch = true;
    // 5297 cycles at 308 kHz make the 17.2 ms nominal mass erase of this loader.
    f149Old.timing.clockHz = 308'000;
    profiles.push_back(f149Old);

    Msp430Profile f413;
    f413.name = "F413";
    f413.description = "F4xx, 8 KB flash, 256 B RAM, loader 1.40: writes verified by the loader";
    f413.typeBytes = {0xF4, 0x13, 0x00};
    f413.versionMajor = 0x01;
    f413.versionMinor = 0x40;
    f413.regions = Map(0x02FF, 128, 0xE000);
    f413.verifiesWrites = true;
    f413.wordAccess = true;
    f413.cumulativeMassErase = std::chrono::milliseconds(200);
    profiles.push_back(f413);

    Msp430Profile f169;
    f169.name = "F169";
    f169.description =
        "F1xx, 60 KB flash, 2 KB RAM, loader 1.60: writes verified, erase check, version and baud rate commands";
    f169.typeBytes = {0xF1, 0x69, 0x00};
    f169.versionMajor = 0x01;
    f169.versionMinor = 0x60;
    f169.regions = Map(0x09FF, 128, 0x1100);
    f169.verifiesWrites = true;
    f169.wordAccess = true;
    f169.extendedCommands = true;
    f169.changeBaudRate = true;
    profiles.push_back(f169);

    Msp430Profile f2274;
    f2274.name = "F2274";
    f2274.description =
        "F2xx, 32 KB flash, 1 KB RAM, 64-byte info segments with A locked, loader 2.02: a wrong password erases, "
        "baud rate command";
    f2274.typeBytes = {0xF2, 0x27, 0x40};
    f2274.versionMajor = 0x02;
    f2274.versionMinor = 0x02;
    f2274.regions = Map(0x05FF, 64, 0x8000);
    f2274.lockedSegment = 0x10C0;
    f2274.factoryContents = {{0x10C0, CalibrationSegment()}};
    f2274.verifiesWrites = true;
    f2274.wordAccess = true;
    f2274.loaderKeyAddress = 0xFFDE;
    f2274.changeBaudRate = true;
    f2274.timing.writeCycles = 30;
    f2274.timing.massEraseCycles = 10593;
    profiles.push_back(f2274);

    // MSP430F2619 (SLAS541): main flash 0x2100-0x1FFFF (Table 9-8), four 64-byte information
    // segments with A holding the calibration data and locked after reset ("Flash Memory"), word
    // program 30 cycles, segment erase 4819, mass erase 10593 (flash electrical characteristics;
    // the cumulative 20 ms is met by one erase at the model's clock).
    Msp430Profile f2619 = f2274;
    f2619.name = "F2619";
    f2619.description = "F2xx (MSP430X), 120 KB flash up to 0x1FFFF, 4 KB RAM, 64-byte info segments with A locked, "
                        "loader 2.12: set memory offset, a wrong password erases, baud rate command";
    f2619.typeBytes = {0xF2, 0x6F, 0x00};
    f2619.versionMinor = 0x12;
    f2619.regions = MapBeyond64K(64);
    f2619.memoryOffset = true;
    profiles.push_back(f2619);

    // MSP430FG4619 (SLAS508): the same map, but the 4xx flash: two 128-byte information segments,
    // none locked and no calibration there ("Flash Memory"); word program 35 cycles, segment erase
    // 4819, mass erase 5297 (MSP430x4xx Family User's Guide, "Flash Memory Controller"). The data
    // sheet's flash table could not be read here, so no cumulative mass erase time is held to.
    Msp430Profile fg4619;
    fg4619.name = "FG4619";
    fg4619.description = "F4xx (MSP430X), 120 KB flash up to 0x1FFFF, 4 KB RAM, 128-byte info segments, loader "
                         "2.12: set memory offset, a wrong password erases, baud rate command";
    fg4619.typeBytes = {0xF4, 0x6F, 0x00};
    fg4619.versionMajor = 0x02;
    fg4619.versionMinor = 0x12;
    fg4619.regions = MapBeyond64K(128);
    fg4619.verifiesWrites = true;
    fg4619.wordAccess = true;
    fg4619.loaderKeyAddress = 0xFFDE;
    fg4619.changeBaudRate = true;
    fg4619.memoryOffset = true;
    profiles.push_back(fg4619);

    return profiles;
}

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::span<const Msp430Profile> Msp430Profiles()
{
    static const std::vector<Msp430Profile> profiles = MakeProfiles();
    return profiles;
}

const Msp430Profile& DefaultMsp430Profile()
{
    return Msp430Profiles().front();
}

const Msp430Profile* FindMsp430Profile(std::string_view name)
{
    for (const Msp430Profile& profile : Msp430Profiles())
        if (SameName(profile.name, name))
            return &profile;
    return nullptr;
}

std::string Msp430ProfileNames()
{
    std::string names;
    for (const Msp430Profile& profile : Msp430Profiles()) {
        if (!names.empty())
            names += '|';
        names += profile.name;
    }
    return names;
}

}  // namespace vantor::sim
