// The packet loaders' additions end to end against the simulated parts: what the unlocked loader
// tells (version bytes, device ID, abilities, reach, segments), the rate change, the fast write
// checked by the loader's CRC, the lock of information segment A, the erase that gets into a
// programmed part, and the automatic choice of the loader family.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "packet_board.h"
#include "support/last_error.h"
#include "vantor_additions.h"
#include "support/wired_board.h"
#include "vantor_sim/bsl_faults.h"
#include "vantor_sim/msp430_profile.h"

namespace {

using vantor::sim::Bsl5Profile;
using vantor::test::Erased;
using vantor::test::HostCrc;
using vantor::test::LastError;
using vantor::test::PacketBoard;
using vantor::test::Password;
using vantor::test::Pattern;
using vantor::test::Programmed;
using vantor::test::StartedAndUnlocked;

// The password notes of the simulator's record: "accepted", "wrong: memory erased".
std::vector<std::string> PasswordNotes(PacketBoard& board)
{
    return board.TargetNotes("password");
}

struct PartFacts {
    const char* name;
    int32_t family;
    uint32_t blockAddress;  // main memory
    uint32_t reachEnd;      // one past its highest address
    int32_t abilities;
    VantorFlashSegments segments;
};

constexpr int32_t Packet =
    VantorLoaderVerifiesWrites | VantorLoaderChangeBaudRate | VantorLoaderCrcCheck | VantorLoaderFastWrite;

const PartFacts Facts[] = {
    {"F5438A",
     VantorLoaderFamilyFlash5xx,
     0x5C00,
     0x45C00,
     Packet | VantorLoaderInfoLock,
     {0x1800, 0x5C00, 128, 512, 0x1980}},
    {"CC430F5147",
     VantorLoaderFamilyFlash5xx,
     0x8000,
     0x10000,
     Packet | VantorLoaderInfoLock,
     {0x1800, 0x8000, 128, 512, 0x1980}},
    {"FR5969", VantorLoaderFamilyFram, 0x4400, 0x14000, Packet, {0x1800, 0x4400, 0, 0, 0}},
    {"FR5994", VantorLoaderFamilyFram, 0x4000, 0x44000, Packet, {0x1800, 0x4000, 0, 0, 0}},
    {"FR2355", VantorLoaderFamilyFram, 0x8000, 0x10000, Packet, {0x1800, 0x8000, 0, 0, 0}},
    {"FR4133", VantorLoaderFamilyFram, 0xC400, 0x10000, Packet, {0x1800, 0xC400, 0, 0, 0}},
};

class UnlockedPart : public ::testing::TestWithParam<PartFacts> {};

// The simulator's profile is the oracle for what the loader says of itself.
TEST_P(UnlockedPart, TellsVersionDeviceIdAbilitiesReachAndSegments)
{
    const PartFacts& part = GetParam();
    PacketBoard board(part.name, part.family);
    ASSERT_EQ(board.opened, 1) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    uint8_t version[4] = {9, 9, 9, 9};
    EXPECT_EQ(GetLoaderVersionBytes_VANTOR(version), 0) << "not before the password";
    EXPECT_EQ(LastError(), "Bootloader version not known: set the password first");
    EXPECT_EQ(version[0], 0);

    const Password erased = Erased();
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    const Bsl5Profile& profile = board.Target().Profile();
    ASSERT_EQ(GetLoaderVersionBytes_VANTOR(version), 1) << LastError();
    EXPECT_EQ(std::vector<uint8_t>(version, version + 4),
              std::vector<uint8_t>(profile.version.begin(), profile.version.end()));
    uint32_t id = 0;
    ASSERT_EQ(GetDeviceId_VANTOR(&id), 1) << LastError();
    EXPECT_EQ(id, profile.deviceId);
    int32_t abilities = 0;
    uint32_t fastest = 0;
    ASSERT_EQ(GetLoaderAbilities_VANTOR(&abilities, &fastest), 1) << LastError();
    EXPECT_EQ(abilities, part.abilities);
    EXPECT_EQ(fastest, 115200u);
    uint32_t reach = 0;
    ASSERT_EQ(GetLoaderReach_VANTOR(&reach), 1) << LastError();
    EXPECT_EQ(reach, part.reachEnd);
    EXPECT_EQ(reach, profile.AddressEnd()) << "the library's part row and the simulated map agree";
    VantorFlashSegments segments{};
    ASSERT_EQ(GetFlashSegments_VANTOR(&segments), 1) << LastError();
    EXPECT_EQ(segments.infoStart, part.segments.infoStart);
    EXPECT_EQ(segments.mainStart, part.segments.mainStart);
    EXPECT_EQ(segments.infoSegmentSize, part.segments.infoSegmentSize);
    EXPECT_EQ(segments.mainSegmentSize, part.segments.mainSegmentSize);
    EXPECT_EQ(segments.lockedInfoSegment, part.segments.lockedInfoSegment);
}

// The fast write arrives in blocks filling the buffer, and the loader's CRC over the range equals
// the host's; a byte the part holds otherwise shows as a different CRC.
TEST_P(UnlockedPart, FastWriteCheckedByTheLoadersCrc)
{
    const PartFacts& part = GetParam();
    PacketBoard board(part.name, part.family);
    ASSERT_TRUE(StartedAndUnlocked(board));

    const std::vector<uint8_t> image = Pattern(1000);
    ASSERT_EQ(WriteFast_VANTOR(part.blockAddress, static_cast<uint32_t>(image.size()), image.data()), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(part.blockAddress, image.size()), image);
    uint16_t crc = 0;
    ASSERT_EQ(CrcCheck_VANTOR(part.blockAddress, static_cast<uint32_t>(image.size()), &crc), 1) << LastError();
    EXPECT_EQ(crc, HostCrc(image));

    std::vector<uint8_t> faulty = image;
    faulty[517] ^= 0x10;
    ASSERT_TRUE(board.Target().Load(part.blockAddress + 517, std::vector<uint8_t>{faulty[517]}));
    ASSERT_EQ(CrcCheck_VANTOR(part.blockAddress, static_cast<uint32_t>(image.size()), &crc), 1) << LastError();
    EXPECT_NE(crc, HostCrc(image));
    EXPECT_EQ(crc, HostCrc(faulty));
}

INSTANTIATE_TEST_SUITE_P(Parts, UnlockedPart, ::testing::ValuesIn(Facts),
                         [](const auto& row) { return std::string(row.param.name); });

// A range longer than one CRC command takes: the pieces' CRCs combine to the CRC of the whole,
// held against the host's CRC of the simulated memory.
TEST(CrcCheck, PiecesCombineToTheWholeRangesCrc)
{
    PacketBoard board("F5438A", VantorLoaderFamilyFlash5xx);
    ASSERT_TRUE(StartedAndUnlocked(board));
    const std::vector<uint8_t> bytes = Pattern(0x23456);
    ASSERT_TRUE(board.Target().Load(0x5C00, bytes));
    const struct {
        const char* name;
        uint32_t address;
        uint32_t length;
    } cases[] = {
        {"one byte", 0x5C01, 1},
        {"one piece exactly", 0x5C00, 0xFFFE},
        {"one past a piece", 0x5C00, 0xFFFF},
        {"three pieces, odd start", 0x5C03, 0x23450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t crc = 0;
        ASSERT_EQ(CrcCheck_VANTOR(c.address, c.length, &crc), 1) << LastError();
        EXPECT_EQ(crc, HostCrc(board.Target().Dump(c.address, c.length)));
    }
    // Ranges drawn from a fixed seed over the whole flash, each against the host's CRC of the
    // simulated memory: lengths on either side of the piece size included.
    uint32_t state = 0x2545F491;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < 40; ++i) {
        const uint32_t length = 1 + next() % 0x20000;
        const uint32_t address = 0x5C00 + next() % (0x40000 - length);
        SCOPED_TRACE(testing::Message() << std::hex << address << "+" << length);
        uint16_t crc = 0;
        ASSERT_EQ(CrcCheck_VANTOR(address, length, &crc), 1) << LastError();
        EXPECT_EQ(crc, HostCrc(board.Target().Dump(address, length)));
    }
    uint16_t crc = 1;
    EXPECT_EQ(CrcCheck_VANTOR(0x5C00, 0, &crc), 0);
    EXPECT_EQ(LastError(), "Unable to check the CRC of 0000 bytes at 5C00: the range is empty");
    EXPECT_EQ(CrcCheck_VANTOR(0x45C00, 2, &crc), 0);
    EXPECT_EQ(LastError(), "Unable to check the CRC of 0002 bytes at 45C00: the range runs past 45BFF");
}

TEST(HostCrc, MatchesTisExampleFramesAndRefusesNull)
{
    // TI's frames carry the CRC of their core command low byte first: 80 01 00 19 E8 62 is TX BSL
    // version, 80 02 00 52 02 90 55 the change to 9600 baud.
    EXPECT_EQ(HostCrc({0x19}), 0x62E8);
    EXPECT_EQ(HostCrc({0x52, 0x02}), 0x5590);
    EXPECT_EQ(HostCrc({}), 0xFFFF);
    uint16_t crc = 0;
    EXPECT_EQ(HostCrc16_VANTOR(nullptr, 1, &crc), 0);
    EXPECT_EQ(LastError(), "HostCrc16_VANTOR() called with a NULL data");
}

// 115200 baud and a read at it; a rate the loaders lack refused before anything is sent, the port
// and the loader still at 9600.
TEST(PacketRateChange, ReadsAtTheNewRateAndRefusesAnUnknownOne)
{
    for (const char* name : {"F5438A", "FR5969"}) {
        SCOPED_TRACE(name);
        PacketBoard board(name, name[1] == 'R' ? VantorLoaderFamilyFram : VantorLoaderFamilyFlash5xx);
        ASSERT_TRUE(StartedAndUnlocked(board));

        const uint64_t before = board.BytesOnTheWire();
        EXPECT_EQ(ChangeLoaderBaudRate_VANTOR(250000), 0);
        EXPECT_EQ(LastError().rfind("Baud rate 250000 is not one the ", 0), 0u) << LastError();
        EXPECT_NE(LastError().find(": 9600, 19200, 38400, 57600 or 115200"), std::string::npos) << LastError();
        EXPECT_EQ(board.BytesOnTheWire(), before) << "nothing sent";
        EXPECT_EQ(board.Target().UartBaud(), 9600u);

        ASSERT_EQ(ChangeLoaderBaudRate_VANTOR(115200), 1) << LastError();
        EXPECT_EQ(board.Target().UartBaud(), 115200u);
        const std::vector<uint8_t> block = Pattern(200);
        ASSERT_TRUE(board.Target().Load(0x4400, block));
        std::vector<uint8_t> read(block.size());
        uint32_t received = 0;
        ASSERT_EQ(RxData_VANTOR(0x4400, read.data(), static_cast<uint32_t>(read.size()), &received), 1) << LastError();
        EXPECT_EQ(read, block);
    }
}

// The loader that does not follow: a 56 in place of the acknowledge, silence, or an acknowledge
// after which it still listens at the old rate. The port is at 9600 afterwards and a read works.
TEST(PacketRateChange, ALoaderThatDoesNotFollowLeavesThePortAtTheOldRate)
{
    vantor::sim::BslFaults refused;
    refused.refuseRateChange = true;
    vantor::sim::BslFaults ignored;
    ignored.ignoreRateChange = true;
    const struct {
        const char* name;
        vantor::sim::BslFaults faults;
        const char* text;
    } cases[] = {
        {"answered 56", refused,
         "The bootloader did not take 115200 baud: the port stays at 9600 baud\nBSL acknowledge 56: unknown baud "
         "rate"},
        {"acknowledged, still at 9600", ignored,
         "The bootloader acknowledged 115200 baud but answers at 9600 baud only: the port is back at 9600 baud"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacketBoard board("F5438A", VantorLoaderFamilyFlash5xx, VantorWiringDirect, c.faults);
        ASSERT_TRUE(StartedAndUnlocked(board));
        EXPECT_EQ(ChangeLoaderBaudRate_VANTOR(115200), 0);
        EXPECT_EQ(LastError(), c.text);
        EXPECT_EQ(board.Target().UartBaud(), 9600u);
        std::vector<uint8_t> read(16);
        uint32_t received = 0;
        EXPECT_EQ(RxData_VANTOR(0x5C00, read.data(), 16, &received), 1) << "still at 9600: " << LastError();
    }
}

// While segment A is locked a write, a fast write or a segment erase that touches it is refused
// before anything is sent; unlocked, the write lands; locked again, refused again.
TEST(InfoSegmentA, RefusedWhileLockedWrittenAfterTheUnlock)
{
    PacketBoard board("F5438A", VantorLoaderFamilyFlash5xx);
    ASSERT_TRUE(StartedAndUnlocked(board));
    const std::vector<uint8_t> bytes = Pattern(16);
    const std::string locked = "Information segment A (1980-19FF) is locked: unlock it first (SetInfoALocked_VANTOR)";
    const struct {
        const char* name;
        int (*call)(const std::vector<uint8_t>&);
    } touching[] = {
        {"write into it", [](const std::vector<uint8_t>& b) { return TxData_VANTOR(0x19F0, b.data(), 16, 0); }},
        {"write across its start",
         [](const std::vector<uint8_t>& b) { return TxData_VANTOR(0x1978, b.data(), 16, 0); }},
        {"fast write", [](const std::vector<uint8_t>& b) { return WriteFast_VANTOR(0x1980, 16, b.data()); }},
        {"segment erase", [](const std::vector<uint8_t>&) { return SectorErase_VANTOR(0x19A0); }},
    };
    const uint64_t before = board.BytesOnTheWire();
    for (const auto& c : touching) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(bytes), 0);
        EXPECT_EQ(LastError(), locked);
        EXPECT_EQ(GetLastErrorKind_VANTOR(), VantorFailureUsage);
    }
    EXPECT_EQ(board.BytesOnTheWire(), before) << "nothing sent";
    ASSERT_EQ(TxData_VANTOR(0x1960, bytes.data(), 16, 1), 1) << "segment B is not locked: " << LastError();

    ASSERT_EQ(SetInfoALocked_VANTOR(0), 1) << LastError();
    EXPECT_FALSE(board.Target().InfoALocked());
    ASSERT_EQ(SetInfoALocked_VANTOR(0), 1) << "already unlocked: no toggle";
    EXPECT_FALSE(board.Target().InfoALocked());
    ASSERT_EQ(TxData_VANTOR(0x1980, bytes.data(), 16, 1), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(0x1980, 16), bytes);

    ASSERT_EQ(SetInfoALocked_VANTOR(1), 1) << LastError();
    EXPECT_TRUE(board.Target().InfoALocked());
    EXPECT_EQ(TxData_VANTOR(0x1990, bytes.data(), 16, 0), 0);
    EXPECT_EQ(LastError(), locked);

    // A new start locks it again, as the part does.
    ASSERT_EQ(SetInfoALocked_VANTOR(0), 1) << LastError();
    ASSERT_TRUE(StartedAndUnlocked(board));
    EXPECT_EQ(TxData_VANTOR(0x1990, bytes.data(), 16, 0), 0);
    EXPECT_EQ(LastError(), locked);
}

TEST(InfoSegmentA, FramPartsHaveNoLock)
{
    PacketBoard board("FR5969", VantorLoaderFamilyFram);
    ASSERT_TRUE(StartedAndUnlocked(board));
    EXPECT_EQ(SetInfoALocked_VANTOR(0), 0);
    EXPECT_EQ(LastError(), "The FR5969 has no locked information segment A");
    const std::vector<uint8_t> bytes = Pattern(16);
    ASSERT_EQ(TxData_VANTOR(0x1980, bytes.data(), 16, 1), 1) << LastError();
}

// From a programmed part: the family's erase, then the erased password. The program is gone, the
// loader unlocked; the information memory as the family keeps it; and no password but the erased
// one sent, and a wrong one only where the family's production flow is that (FR4xx).
struct EraseCase {
    const char* name;
    int32_t family;
    uint32_t programAddress;
    bool infoKept;
    std::vector<std::string> passwordNotes;
};

class EraseAndUnlock : public ::testing::TestWithParam<EraseCase> {};

TEST_P(EraseAndUnlock, ErasesTheProgramAndUnlocks)
{
    const EraseCase& c = GetParam();
    PacketBoard board(c.name, c.family);
    ASSERT_EQ(board.opened, 1) << LastError();
    const std::vector<uint8_t> program = Pattern(64);
    ASSERT_TRUE(Programmed(board, c.programAddress, program));
    const std::vector<uint8_t> info = Pattern(32);
    ASSERT_TRUE(board.Target().Load(0x1800, info));
    ASSERT_TRUE(board.Target().Load(0x1980, info));
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    board.device.Recorded().Clear();

    ASSERT_EQ(EraseAndUnlock_VANTOR(), 1) << LastError();
    EXPECT_TRUE(board.Target().Unlocked());
    EXPECT_EQ(board.Target().Dump(c.programAddress, program.size()), std::vector<uint8_t>(program.size(), 0xFF));
    EXPECT_EQ(board.Target().Dump(0xFFE0, 32), std::vector<uint8_t>(32, 0xFF));
    const std::vector<uint8_t> erasedInfo(info.size(), 0xFF);
    EXPECT_EQ(board.Target().Dump(0x1800, info.size()), c.infoKept ? info : erasedInfo);
    EXPECT_EQ(board.Target().Dump(0x1980, info.size()), c.infoKept ? info : erasedInfo);
    EXPECT_EQ(PasswordNotes(board), c.passwordNotes);
    const std::vector<std::string> texts = board.window.Only("text:");
    EXPECT_TRUE(std::ranges::any_of(texts, [](const std::string& t) {
        return t.find("erased password") != std::string::npos;
    })) << "said what it does";
    std::vector<uint8_t> read(16);
    uint32_t received = 0;
    EXPECT_EQ(RxData_VANTOR(c.programAddress, read.data(), 16, &received), 1) << LastError();
}

INSTANTIATE_TEST_SUITE_P(
    Families, EraseAndUnlock,
    ::testing::Values(EraseCase{"F5438A", VantorLoaderFamilyFlash5xx, 0x5C00, true, {"accepted"}},
                      EraseCase{"FR5969", VantorLoaderFamilyFram, 0x4400, true, {"accepted"}},
                      EraseCase{"FR2355", VantorLoaderFamilyFram, 0x8000, false, {"accepted"}},
                      EraseCase{"FR4133", VantorLoaderFamilyFram, 0xC400, true, {"wrong: memory erased", "accepted"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Automatic: the generation told at the start from the probe, then an ordinary job on it.
struct AutoCase {
    const char* name;
    bool rom;
    bool direct;
    int32_t found;
    uint32_t blockAddress;
};

class AutomaticFamily : public ::testing::TestWithParam<AutoCase> {};

void RunJob(uint32_t address)
{
    const Password erased = Erased();
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    const std::vector<uint8_t> block = Pattern(64);
    ASSERT_EQ(TxData_VANTOR(address, block.data(), static_cast<uint32_t>(block.size()), 1), 1) << LastError();
}

// The job's end: a reset runs the board's own program, where no loader answers a probe; the
// family found stays known.
void ExpectResetKeepsTheFamilyFound(int32_t expected)
{
    EXPECT_EQ(ResetTarget_VANTOR(), 1) << LastError();
    int32_t found = -1;
    EXPECT_EQ(GetFoundLoaderFamily_VANTOR(&found), 1) << LastError();
    EXPECT_EQ(found, expected);
}

TEST_P(AutomaticFamily, TellsTheGenerationAtTheStartThenRunsAJob)
{
    const AutoCase& c = GetParam();
    ASSERT_EQ(SetLoaderFamily_VANTOR(VantorLoaderFamilyAutomatic), 1) << LastError();
    int32_t found = -1;
    if (c.rom) {
        vantor::test::WiredBoard board(
            std::make_unique<vantor::sim::Msp430Target>(*vantor::sim::FindMsp430Profile(c.name)), c.direct);
        ASSERT_FALSE(board.Port().empty());
        ASSERT_EQ(SetWiring_VANTOR(c.direct ? VantorWiringDirect : VantorWiringAdapter, 0), 1) << LastError();
        ASSERT_EQ(Open_VANTOR(board.Port().c_str(), 9600), 1) << LastError();
        EXPECT_EQ(GetFoundLoaderFamily_VANTOR(&found), 0);
        EXPECT_EQ(LastError(), "Loader family not known yet: start the target first");
        EXPECT_EQ(found, VantorLoaderFamilyAutomatic);
        ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
        ASSERT_EQ(GetFoundLoaderFamily_VANTOR(&found), 1) << LastError();
        EXPECT_EQ(found, c.found);
        RunJob(c.blockAddress);
        EXPECT_EQ(board.Dump(static_cast<uint16_t>(c.blockAddress), 64), Pattern(64));
        ExpectResetKeepsTheFamilyFound(c.found);
        Close_VANTOR();
    } else {
        PacketBoard board(c.name, VantorLoaderFamilyAutomatic);
        ASSERT_EQ(board.opened, 1) << LastError();
        ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
        ASSERT_EQ(GetFoundLoaderFamily_VANTOR(&found), 1) << LastError();
        EXPECT_EQ(found, c.found);
        // Only the probe went out: no erase, no password.
        EXPECT_EQ(board.Target().Statistics().massErases, 0u);
        EXPECT_TRUE(PasswordNotes(board).empty());
        RunJob(c.blockAddress);
        EXPECT_EQ(board.Target().Dump(c.blockAddress, 64), Pattern(64));
        ExpectResetKeepsTheFamilyFound(c.found);
    }
    SetWiring_VANTOR(VantorWiringAdapter, 0);
    SetLoaderFamily_VANTOR(VantorLoaderFamilyRom);
}

INSTANTIATE_TEST_SUITE_P(Boards, AutomaticFamily,
                         ::testing::Values(AutoCase{"F2274", true, true, VantorLoaderFamilyRom, 0x8000},
                                           AutoCase{"F2274", true, false, VantorLoaderFamilyRom, 0x8000},
                                           AutoCase{"F169", true, true, VantorLoaderFamilyRom, 0x8000},
                                           AutoCase{"F5438A", false, true, VantorLoaderFamilyFlash5xx, 0x5C00},
                                           AutoCase{"CC430F5147", false, true, VantorLoaderFamilyFlash5xx, 0x8000},
                                           AutoCase{"FR5969", false, true, VantorLoaderFamilyFram, 0x4400},
                                           AutoCase{"FR5994", false, true, VantorLoaderFamilyFram, 0x4000},
                                           AutoCase{"FR2355", false, true, VantorLoaderFamilyFram, 0x8000},
                                           AutoCase{"FR4133", false, true, VantorLoaderFamilyFram, 0xC400}),
                         [](const auto& row) {
                             return std::string(row.param.name) + (row.param.direct ? "Direct" : "Adapter");
                         });

// A port set to automatic after the start: the first request finds the generation first.
TEST(AutomaticFamily, FoundByTheFirstRequestWithoutAStart)
{
    PacketBoard board("FR5969", VantorLoaderFamilyFram);
    ASSERT_EQ(board.opened, 1) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    ASSERT_EQ(SetLoaderFamily_VANTOR(VantorLoaderFamilyAutomatic), 1) << LastError();
    int32_t found = -1;
    EXPECT_EQ(GetFoundLoaderFamily_VANTOR(&found), 0);
    RunJob(0x4400);
    ASSERT_EQ(GetFoundLoaderFamily_VANTOR(&found), 1) << LastError();
    EXPECT_EQ(found, VantorLoaderFamilyFram);
}

TEST(RomLoader, HasNoVersionBytesAndGivesTheChipIdAsDeviceId)
{
    vantor::test::WiredBoard board(
        std::make_unique<vantor::sim::Msp430Target>(*vantor::sim::FindMsp430Profile("F2274")), false);
    ASSERT_EQ(Open_VANTOR(board.Port().c_str(), 9600), 1) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    const Password erased = Erased();
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    uint32_t id = 0;
    ASSERT_EQ(GetDeviceId_VANTOR(&id), 1) << LastError();
    EXPECT_EQ(id, 0xF227u);
    uint8_t version[4] = {};
    EXPECT_EQ(GetLoaderVersionBytes_VANTOR(version), 0);
    EXPECT_EQ(LastError(), "The ROM bootstrap loader has no version command: see GetLoaderAbilities_VANTOR");
    int32_t found = -1;
    ASSERT_EQ(GetFoundLoaderFamily_VANTOR(&found), 1) << "fixed: the chosen one";
    EXPECT_EQ(found, VantorLoaderFamilyRom);
    Close_VANTOR();
}

}  // namespace
