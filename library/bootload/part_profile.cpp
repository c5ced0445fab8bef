// The rows of the profile table, each with the TI document it comes from. TI's bootloader user's
// guide is SLAU319 "MSP430 Programming With the Bootloader" (revision AF: "MSP430 Flash Devices
// Bootloader (BSL)").
#include "bootload/part_profile.h"

#include <algorithm>
#include <initializer_list>

#include "bootload/loader_protocol.h"
#include "platform/format.h"

namespace vantor {

namespace {
// SLAU319 2.4.4.8, the rate table of the change baud rate command: the clock settings (D1, D2) for
// a rate (D3). The 9600 and 19200 rows, and the F1xx values, are the table's. The copy of the
// guide we could read breaks off inside the 38400 row, so the F4xx values for 38400 (SCFI0 0x00,
// SCFI1 0xC8) are the NDCO step that continues the table's 0x98, 0xB0 and must be checked against
// the guide. The guide names the same registers for F2xx as for F1xx (DCOCTL and BCSCTL1; 4xx:
// SCFI0 and SCFI1), but the F2xx's BCSCTL1 has four RSEL bits, where RSEL 6 and 7 give far less
// than the 2.1 and 4.2 MHz the rates need; the F2xx rows use RSEL 11 and 12 (0x8B, 0x8C), the
// values in use for F2xx loaders.
constexpr RateTable F1xxRates = {{{9600, 0x80, 0x85, 0}, {19200, 0xE0, 0x86, 1}, {38400, 0xE0, 0x87, 2}}};
constexpr RateTable F2xxRates = {{{9600, 0x80, 0x85, 0}, {19200, 0x00, 0x8B, 1}, {38400, 0x80, 0x8C, 2}}};
constexpr RateTable F4xxRates = {{{9600, 0x00, 0x98, 0}, {19200, 0x00, 0xB0, 1}, {38400, 0x00, 0xC8, 2}}};

// The MSP430F41x data sheet (electrical characteristics, "Flash Memory": the cumulative mass erase
// time tCMErase and its note) asks for 200 ms of mass erase in all, reached by repeating the erase.
// One erase lasts 5297 cycles of the flash timing generator (tMass Erase there, and "Erasing Flash
// Memory" in the MSP430x4xx Family User's Guide), 11.1 ms at its fastest 476 kHz: the data sheet's
// worst case is 19 erases. The MSP430F41x2 (SLAS648, "flash memory": tCMErase 200 ms, note 2 with
// the 19 cycles) is the same; both report the type bytes F4 1x. The F22x4's 20 ms and the F1xx
// parts' single cycle need one erase.
constexpr uint32_t F41xMassErases = 19;

// The information memory of the 2xx parts is four segments of 64 bytes (D, C, B, A from 0x1000),
// and segment A, which holds the factory's calibration data, is locked: an erase leaves it as it
// is while LOCKA is set, as it is after every reset (MSP430x2xx Family User's Guide, SLAU144,
// "Flash Memory Controller": "Flash Memory Segmentation" and "SegmentA"). The 1xx and 4xx parts
// have two of 128 bytes, the family's size (SLAU049 and SLAU056, the same chapter). The later 4xx
// parts have the 2xx's: four of 64 bytes on the FG461x (SLAS508, "Flash Memory (FG461x Devices
// Only)") and on the F47x, whose segment A is protected after reset (SLAS629, "Flash Memory").
constexpr uint32_t F2xxInfoSegment = 64;
constexpr uint32_t F2xxSegmentA = 0x10C0;

// The MSP430X parts of the ROM loader 2.1x (SLAU319 section 5, the device table of the F2616 to
// F2619, F47xx and FG4616 to FG4619: chip ID F26Fh, F47Fh and F46Fh) have flash up to 1FFFFh
// (the data sheets' memory organisation tables: MSP430F261x SLAS541, MSP430FG461x SLAS508,
// the MSP430F471xx data sheet); each chip ID names a group whose largest member ends there.
constexpr uint32_t Msp430xMemoryEnd = 0x20000;
constexpr uint32_t Memory64K = 0x10000;

// The chip ID's first byte names the family, the second the part; first match wins.
constexpr PartGroup RomLoaderParts[] = {
    {"F26F", &F2xxRates, 1, F2xxInfoSegment, F2xxSegmentA, Msp430xMemoryEnd},  // F2616 to F2619
    {"F46F", &F4xxRates, 1, F2xxInfoSegment, 0, Msp430xMemoryEnd},             // FG4616 to FG4619
    {"F47F", &F4xxRates, 1, F2xxInfoSegment, F2xxSegmentA, Msp430xMemoryEnd},  // F47xx
    {"F41", &F4xxRates, F41xMassErases, 0, 0, Memory64K},                      // F41x
    {"F4", &F4xxRates, 1, 0, 0, Memory64K},                                    // the other F4xx
    {"F2", &F2xxRates, 1, F2xxInfoSegment, F2xxSegmentA, Memory64K},           // the other F2xx
    {"F1", &F1xxRates, 1, 0, 0, Memory64K},                                    // F1xx
};

constexpr uint16_t AllVersions = 0xFFFF;

// The chip ID's two bytes in hex, then the third byte's first digit where it is not 0: F4 13 00
// is "F413", F2 27 40 is "F2274". The loader version is in bytes 10 and 11.
PartIdentity ReadRomProcessorInfo(std::span<const uint8_t> info)
{
    PartIdentity identity;
    identity.processorType = Format("%02X%02X", info[0], info[1]);
    const std::string variant = Format("%02X", info[2]);
    if (variant[0] != '0')
        identity.processorType += variant[0];
    identity.versionMajor = info[10];
    identity.versionMinor = info[11];
    return identity;
}
}  // namespace

const LoaderFamily RomLoaderFamily = {
    .name = "ROM bootstrap loader (F1xx, F2xx, F4xx)",
    // The loader's commands carry 16-bit addresses: 0x0000 to 0xFFFF.
    .addressLimit = 0x10000,
    // SLAU319 2.4.4.3 RX Password: the interrupt vector area, the 32 bytes from 0xFFE0 to 0xFFFF.
    .passwordAddress = 0xFFE0,
    .passwordSize = 32,
    // SLAU319 2.4.4.1 (General): loaders from 1.30 on reach everything from 0x0100 up as 16-bit
    // words; below they reach bytes (memory.cpp says what follows from it).
    .wordAccessStart = 0x0100,
    // The family user's guides ("Memory Organization"): the flash starts with the information
    // memory at 0x1000 on every 1xx, 2xx and 4xx part; a mass erase leaves what lies below alone.
    .flashStart = 0x1000,
    // The information memory is 0x1000 to 0x10FF on all of them, the main memory above it. Main
    // memory is erased in segments of 512 bytes on every 1xx, 2xx and 4xx part, aligned to 512
    // (SLAU049, SLAU144 and SLAU056, "Flash Memory Segmentation"); where main memory starts at
    // 0x1100 its lowest segment is the half from there to 0x11FF.
    .mainStart = 0x1100,
    .mainSegmentSize = 512,
    .infoSegmentSize = 128,
    // The boot ROM holds the loader: a jump into it starts the loader over and runs no program.
    .bootRomStart = 0x0C00,
    .bootRomEnd = 0x1000,
    // The processor information the loader keeps at 0x0FF0: the chip ID first, the loader version
    // in bytes 10 and 11.
    .processorInfoAddress = 0x0FF0,
    .processorInfoSize = 16,
    .identify = ReadRomProcessorInfo,
    // A write frame carries at most 250 data bytes, a read answer 255 (its length bytes have 8
    // bits); the largest even ones.
    .maxWordWrite = 250,
    .maxWordRead = 254,
    // The erase check's length field has 16 bits; pieces stay even so a word-aligned range stays so.
    .maxEraseCheckLength = 0xFFFE,
    // How long an answer may take: any frame; a mass erase on top; and the erase check, which
    // reads through up to 64 KB before it answers, at a few cycles a byte of the loader's clock:
    // well below a second on top.
    .ackTimeoutMs = 2500,
    .massEraseExtraMs = 1000,
    // A segment erase is 4819 cycles of the flash timing generator, 19 ms at its slowest 257 kHz
    // (the family user's guides, "Erasing Flash Memory"), and the erase check that loaders from
    // 1.60 make of the segment after it (SLAU319 2.4.4.5) reads 512 bytes: both well within the
    // time any answer may take.
    .segmentEraseExtraMs = 0,
    .eraseCheckExtraMs = 1000,
    .mostMassErases = F41xMassErases,
    // Every erase of the ROM loader answers.
    .silentEraseMs = 0,
    // SLAU319 section 5 ("Differences Between Devices and Bootloader Versions", row "Verification
    // during write (online)"): from loader 1.40 on; the 1.10 and 1.30 loaders write without
    // comparing.
    .onlineVerification = {0x0140, AllVersions},
    // SLAU319 2.4.4.7 and the notes of the command table (2.2): from 1.60 on, not on the 2.x loaders.
    .eraseCheck = {0x0160, 0x0200},
    // SLAU319 2.4.4.8 and the command table's notes: from 1.60 on, the 2.x loaders included.
    .changeBaudRate = {0x0160, AllVersions},
    // SLAU319 2.4.4.9 Set Memory Offset: "implemented from BSL V2.12" on; the loaders before it
    // reach 0000h to FFFFh only.
    .setMemoryOffset = {0x0212, AllVersions},
    .parts = RomLoaderParts,
    .packet = nullptr,
};

namespace {
constexpr uint32_t Takes(std::initializer_list<LoaderCommand> commands)
{
    uint32_t bits = 0;
    for (const LoaderCommand command : commands)
        bits |= 1U << static_cast<uint32_t>(command);
    return bits;
}

// The change baud rate command's codes: SLAU319 chapter 3 ("Change Baud Rate", UART only) and
// SLAU550 4.1.5 (its "Change Baud Rate" example); both loaders start at 9600.
constexpr PacketRate PacketRates[] = {{9600, 0x02}, {19200, 0x03}, {38400, 0x04}, {57600, 0x05}, {115200, 0x06}};

// SLAU319 chapter 3, Table 3-5 (the core commands of the 5xx/6xx flash loader): every command
// the host asks for; the USB loaders' small subset is told by their version (API byte 0x80).
constexpr PacketLoaderFacts Flash5xxFacts = {
    .commands =
        Takes({LoaderCommand::Write, LoaderCommand::Read, LoaderCommand::MassErase, LoaderCommand::SegmentErase,
               LoaderCommand::Password, LoaderCommand::LoadPC, LoaderCommand::ChangeRate, LoaderCommand::CrcCheck,
               LoaderCommand::Version, LoaderCommand::BufferSize, LoaderCommand::UnlockInfo}),
    // SLAU319 chapter 3, "D1 ... Dn": n is 4 less than the buffer size, 260 on the parts TI lists.
    .bufferSize = 260,
    .massEraseAnswers = true,
    // The loader runs from the flash at 1000-17FF (SLAU208, "Memory Organization"), and a write
    // started from flash holds the CPU until it completes (SLAU208, "Flash Memory Controller",
    // "Writing Flash Memory"): nothing is heard for tWord (up to 85 us, SLAS655's flash table) a word.
    .deafWhileProgramming = true,
    .rates = PacketRates,
};

// SLAU550 4.1.5, Table 4-9 (the FRAM loader's core commands): no segment erase (FRAM is written
// without one), no information lock toggle, no buffer size; mass erase, CRC check and TX BSL
// version are not on every family (its note), and the mass erase's answer is family-dependent
// (4.1.5.3: the FR5xx and FR6xx send none).
constexpr PacketLoaderFacts FramFacts = {
    .commands =
        Takes({LoaderCommand::Write, LoaderCommand::Read, LoaderCommand::MassErase, LoaderCommand::Password,
               LoaderCommand::LoadPC, LoaderCommand::ChangeRate, LoaderCommand::CrcCheck, LoaderCommand::Version}),
    .bufferSize = 260,
    .massEraseAnswers = false,
    // FRAM is written at memory speed (SLAU367, "FRAM Controller"): no pause after a write.
    .deafWhileProgramming = false,
    .rates = PacketRates,
};

// The device descriptor (TLV) at 0x1A00 of the 5xx/6xx and FRxx parts (SLAU208 and SLAU367,
// "Device Descriptor Table"): the device ID is the word at 0x1A04, low byte first. The loader's
// version is not there: TX BSL version tells it.
PartIdentity ReadDeviceDescriptor(std::span<const uint8_t> info)
{
    PartIdentity identity;
    identity.processorType = Format("%02X%02X", info[5], info[4]);
    return identity;
}

constexpr uint32_t Reach24Bits = 0x1000000;
constexpr VersionSpan NoVersions = {0, 0};
}  // namespace

const LoaderFamily Flash5xxLoaderFamily = {
    .name = "flash bootstrap loader (F5xx, F6xx)",
    // SLAU319 chapter 3, Table 3-5: the address fields AL, AM, AH, 24 bits.
    .addressLimit = Reach24Bits,
    // SLAU319 chapter 3 ("RX Password"): the 16 words of the vector table, 0xFFE0 to 0xFFFF.
    .passwordAddress = 0xFFE0,
    .passwordSize = 32,
    // Bytes everywhere: the loader takes any length (a byte write into flash it refuses itself,
    // message 06).
    .wordAccessStart = Reach24Bits,
    // SLAU208 ("Memory Organization", "Flash Memory Segmentation"): the information memory from
    // 0x1800 (four segments of 128 bytes, A at 0x1980), the main memory in segments of 512 bytes;
    // where the main memory starts differs by part (0x4400 on the F552x the lowest), and the part
    // rows are to say so.
    .flashStart = 0x1800,
    .mainStart = 0x4400,
    .mainSegmentSize = 512,
    .infoSegmentSize = 128,
    // The loader's own memory, 0x1000 to 0x17FF (SLAU208, "Memory Organization").
    .bootRomStart = 0x1000,
    .bootRomEnd = 0x1800,
    .processorInfoAddress = 0x1A00,
    .processorInfoSize = 8,
    .identify = ReadDeviceDescriptor,
    // The buffer's 260 bytes less the command and the three address bytes; no even rule.
    .maxWordWrite = 256,
    .maxWordRead = 256,
    // The CRC check's length has 16 bits.
    .maxEraseCheckLength = 0xFFFE,
    // A packet's acknowledge comes at once; a mass erase of the flash takes some 20 to 32 ms, a
    // segment erase as long (SLAU208, "Erasing Flash Memory"), and a wrong password starts a mass
    // erase before its message comes.
    .ackTimeoutMs = 1000,
    .massEraseExtraMs = 1000,
    .segmentEraseExtraMs = 500,
    .eraseCheckExtraMs = 1000,
    .mostMassErases = 1,
    // A flash erase answers with its message when it is done (SLAU319 chapter 3, "Mass Erase").
    .silentEraseMs = 0,
    // SLAU319 chapter 3, message 01: every write is checked by a CRC after programming.
    .onlineVerification = {0, AllVersions},
    .eraseCheck = NoVersions,
    .changeBaudRate = {0, AllVersions},
    .setMemoryOffset = NoVersions,
    .parts = {},
    .packet = &Flash5xxFacts,
};

const LoaderFamily FramLoaderFamily = {
    .name = "FRAM bootstrap loader (FR2xx, FR4xx, FR5xx, FR6xx)",
    .addressLimit = Reach24Bits,
    // SLAU550 4.1.5.2 (RX Password): the same 32 bytes from 0xFFE0.
    .passwordAddress = 0xFFE0,
    .passwordSize = 32,
    .wordAccessStart = Reach24Bits,
    // SLAU367 and SLAU445 ("Memory Organization"): the information FRAM from 0x1800, the main
    // FRAM from 0x4000 (FR5994) or higher; FRAM has no segments to erase.
    .flashStart = 0x1800,
    .mainStart = 0x4000,
    .mainSegmentSize = 0,
    .infoSegmentSize = 0,
    .bootRomStart = 0x1000,
    .bootRomEnd = 0x1800,
    .processorInfoAddress = 0x1A00,
    .processorInfoSize = 8,
    .identify = ReadDeviceDescriptor,
    .maxWordWrite = 256,
    .maxWordRead = 256,
    .maxEraseCheckLength = 0xFFFE,
    .ackTimeoutMs = 1000,
    // A mass erase, and a wrong password that starts one, may go unanswered: silentEraseMs below
    // is the whole wait for their message, in place of this.
    .massEraseExtraMs = 3000,
    .segmentEraseExtraMs = 0,
    .eraseCheckExtraMs = 1000,
    .mostMassErases = 1,
    // SLAU550 4.1.5 ("Mass Erase": the FR5xx/FR6xx give no core response) and Table 4-9 ("RX
    // Password": the answer to a wrong one is device dependent) give no time; TI's own production
    // scripts wait 2 s after such a command because the part does not answer. A message that comes
    // within it is read and judged; silence for 2 s means the part is through and listens again.
    .silentEraseMs = 2000,
    .onlineVerification = {0, AllVersions},
    .eraseCheck = NoVersions,
    .changeBaudRate = {0, AllVersions},
    .setMemoryOffset = NoVersions,
    .parts = {},
    .packet = &FramFacts,
};

PartProfile ProfileFor(const LoaderFamily& family, const std::string& processorType, uint8_t major, uint8_t minor)
{
    PartProfile profile;
    profile.family = &family;
    profile.reachEnd = family.addressLimit;
    profile.versionKnown = major != 0 || minor != 0;
    profile.version = static_cast<uint16_t>(major << 8 | minor);
    // ROM loaders up to 1.10 need the patch; so does a ROM loader whose version is not known yet.
    // The packet loaders never do, their version known or not.
    profile.needsPatch = family.packet == nullptr && major <= 1 && minor <= 0x10;
    const auto part = std::find_if(family.parts.begin(), family.parts.end(),
                                   [&](const PartGroup& group) { return processorType.starts_with(group.typePrefix); });
    profile.infoSegmentSize = family.infoSegmentSize;
    if (part != family.parts.end()) {
        profile.part = &*part;
        if (part->infoSegmentSize != 0)
            profile.infoSegmentSize = part->infoSegmentSize;
        profile.lockedInfoSegment = part->lockedInfoSegment;
    }
    if (!profile.versionKnown)
        return profile;
    profile.verifiesWrites = family.onlineVerification.Holds(profile.version);
    profile.hasEraseCheck = family.eraseCheck.Holds(profile.version);
    profile.hasChangeBaudRate = family.changeBaudRate.Holds(profile.version);
    profile.hasMemoryOffset = family.setMemoryOffset.Holds(profile.version);
    if (profile.part != nullptr) {
        profile.massErases = profile.part->massErases;
        profile.rates = profile.part->rates;
        if (profile.hasMemoryOffset)
            profile.reachEnd = std::max(family.addressLimit, profile.part->memoryEnd);
    }
    return profile;
}

}  // namespace vantor
