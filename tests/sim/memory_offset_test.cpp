// The parts with flash above 0xFFFF (F2619, FG4619) and the set memory offset command of their 2.12
// loader, at the frame level: what the offset shifts, what it leaves alone, who has it, and the
// erases that reach the whole flash.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/bsl_host.h"
#include "vantor_sim/msp430_target.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

Bytes Pattern(std::size_t count, uint8_t seed)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + 3 * i);
    return bytes;
}

Bytes SetOffset(BslHost& host, uint16_t offset)
{
    // TI's frame: the address field is not used (hosts send 0), the offset is where others carry
    // the length.
    return host.Command(BslCommand::SetMemoryOffset, 0x0000, offset);
}

// An F2619 or FG4619 with its loader entered and unlocked.
struct Unlocked : Board {
    explicit Unlocked(std::string_view profile = "F2619") : Board(profile) { EXPECT_EQ(host.Password(), Ack); }
};

TEST(MemoryOffset, TheFrameIsTisTable21Layout)
{
    const Bytes frame = CommandFrame(0, static_cast<uint8_t>(BslCommand::SetMemoryOffset), 0x0000, 0x0001);
    ASSERT_EQ(frame.size(), 10u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0x80, 0x21, 0x04, 0x04, 0x00, 0x00, 0x01, 0x00}));
    Unlocked board;
    ASSERT_EQ(board.host.Sync(), Ack);
    EXPECT_EQ(board.host.Values(frame), Ack);
    EXPECT_EQ(board.target.MemoryOffset(), 1u);
}

// Loaders from 2.12 on have the command; every older one answers it as any command it lacks.
TEST(MemoryOffset, OnlyLoadersFrom212OnHaveIt)
{
    for (const Msp430Profile& profile : Msp430Profiles()) {
        SCOPED_TRACE(profile.name);
        EXPECT_EQ(profile.memoryOffset, (profile.versionMajor << 8 | profile.versionMinor) >= 0x0212);
        Board board(profile.name);
        board.target.Load(0xFFE0, ErasedPassword);
        ASSERT_EQ(board.host.Password(), Ack);
        EXPECT_EQ(SetOffset(board.host, 1), profile.memoryOffset ? Ack : Nak);
        EXPECT_EQ(board.target.MemoryOffset(), profile.memoryOffset ? 1u : 0u);
        if (!profile.memoryOffset) {
            // The refused offset shifts nothing: a read still reaches the processor information.
            EXPECT_EQ(board.host.Read(0x0FF0, 2), Bytes(profile.typeBytes.begin(), profile.typeBytes.begin() + 2));
        }
    }
}

TEST(MemoryOffset, NeedsThePasswordAndCarriesNoData)
{
    Board board("F2619");
    EXPECT_EQ(SetOffset(board.host, 1), Nak);
    EXPECT_EQ(board.target.MemoryOffset(), 0u);
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Command(BslCommand::SetMemoryOffset, 0x0000, 1, Bytes{0x00, 0x00}), Nak);
    EXPECT_EQ(board.target.MemoryOffset(), 0u);
    EXPECT_EQ(SetOffset(board.host, 1), Ack);
}

// Each command that takes an address reaches Offset << 16 + Address, and leaves the same address in
// the first 64 KB alone.
TEST(MemoryOffset, ShiftsTheCommandsThatTakeAnAddress)
{
    const struct {
        std::string name;
        std::string profile;
        std::function<void(Unlocked&)> check;
    } cases[] = {
        {"WriteLandsAbove64K", "F2619",
         [](Unlocked& b) {
             const Bytes low = b.target.Dump(0x2100, 16);
             ASSERT_EQ(SetOffset(b.host, 1), Ack);
             EXPECT_EQ(b.host.Write(0x2100, Pattern(16, 1)), Ack);
             EXPECT_EQ(b.target.Dump(0x12100, 16), Pattern(16, 1));
             EXPECT_EQ(b.target.Dump(0x2100, 16), low);
         }},
        {"ReadComesFromAbove64K", "FG4619",
         [](Unlocked& b) {
             b.target.Load(0x1FF00, Pattern(32, 7));
             b.target.Load(0xFF00, Pattern(32, 9));
             ASSERT_EQ(SetOffset(b.host, 1), Ack);
             EXPECT_EQ(b.host.Read(0xFF00, 32), Pattern(32, 7));
         }},
        {"VerifyingWriteChecksTheShiftedBytes", "F2619",
         [](Unlocked& b) {
             b.target.Load(0x10000, Bytes(2, 0x00));
             const Bytes peripherals = b.target.Dump(0x0000, 2);
             ASSERT_EQ(SetOffset(b.host, 1), Ack);
             EXPECT_EQ(b.host.Write(0x0000, Bytes{0x5A, 0x5A}), Nak) << "programmed flash above 64 KB";
             EXPECT_EQ(b.target.Dump(0x0000, 2), peripherals);
         }},
        {"SegmentEraseTakesTheSegmentAbove64K", "F2619",
         [](Unlocked& b) {
             b.target.Load(0x10000, Bytes(0x600, 0x00));
             const Bytes ram = b.target.Dump(0x0200, 16);
             ASSERT_EQ(SetOffset(b.host, 1), Ack);
             EXPECT_EQ(b.host.Command(BslCommand::SegmentErase, 0x0234, bsl::SegmentEraseKey), Ack);
             EXPECT_EQ(b.target.Dump(0x10200, 0x200), Bytes(0x200, 0xFF));
             EXPECT_EQ(b.target.Dump(0x101FF, 1), Bytes{0x00});
             EXPECT_EQ(b.target.Dump(0x10400, 1), Bytes{0x00});
             EXPECT_EQ(b.target.Dump(0x0200, 16), ram);
         }},
        {"MainEraseByAnAddressAbove64KTakesAllMainFlash", "F2619",
         [](Unlocked& b) {
             b.target.Load(0x2100, Bytes(0x20, 0x00));
             b.target.Load(0x1FFE0, Bytes(0x20, 0x00));
             b.target.Load(0x1000, Bytes(0x10, 0x00));
             ASSERT_EQ(SetOffset(b.host, 1), Ack);
             EXPECT_EQ(b.host.Command(BslCommand::SegmentErase, 0x0000, bsl::MainOrInfoEraseKey), Ack);
             EXPECT_EQ(b.target.Dump(0x2100, 0x20), Bytes(0x20, 0xFF));
             EXPECT_EQ(b.target.Dump(0x1FFE0, 0x20), Bytes(0x20, 0xFF));
             EXPECT_EQ(b.target.Dump(0x1000, 0x10), Bytes(0x10, 0x00)) << "information flash kept";
         }},
        {"LoadPcJumpsAbove64K", "FG4619",
         [](Unlocked& b) {
             ASSERT_EQ(SetOffset(b.host, 1), Ack);
             EXPECT_EQ(b.host.LoadPc(0x2345), Ack);
             EXPECT_EQ(b.target.State(), Msp430State::Program);
             EXPECT_EQ(b.target.ProgramCounter(), 0x12345u);
         }},
        {"OffsetBeyondTheBusReachesAbsentMemory", "F2619",
         [](Unlocked& b) {
             ASSERT_EQ(SetOffset(b.host, 2), Ack);
             EXPECT_EQ(b.host.Read(0x0000, 4), (Bytes{0xFF, 0x3F, 0xFF, 0x3F}));
             EXPECT_EQ(b.host.Write(0x0000, Bytes{0x12, 0x34}), Nak);
         }},
        {"OffsetAbove0xFWrapsOnThe20BitBus", "F2619",
         [](Unlocked& b) {
             ASSERT_EQ(SetOffset(b.host, 0x10), Ack);
             EXPECT_EQ(b.host.Read(0x0FF0, 2), (Bytes{0xF2, 0x6F}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unlocked board(c.profile);
        c.check(board);
    }
}

TEST(MemoryOffset, BackToZeroAndZeroWheneverTheLoaderStarts)
{
    Unlocked board;
    ASSERT_EQ(SetOffset(board.host, 1), Ack);
    ASSERT_EQ(SetOffset(board.host, 0), Ack);
    EXPECT_EQ(board.host.Write(0x2100, Pattern(4, 2)), Ack);
    EXPECT_EQ(board.target.Dump(0x2100, 4), Pattern(4, 2));
    EXPECT_EQ(board.target.Dump(0x12100, 4), Bytes(4, 0xFF));

    // With an offset, load PC to 0x0C00 goes to 0x10C00, flash, and not into the loader.
    {
        Unlocked other;
        ASSERT_EQ(SetOffset(other.host, 1), Ack);
        ASSERT_EQ(other.host.LoadPc(0x0C00), Ack);
        EXPECT_EQ(other.target.State(), Msp430State::Program);
        EXPECT_EQ(other.target.ProgramCounter(), 0x10C00u);
    }
    // Into the boot ROM (offset 0x10 is page 0 on the 20-bit bus) the loader starts over: locked,
    // and with the offset at 0 again.
    ASSERT_EQ(SetOffset(board.host, 0x10), Ack);
    ASSERT_EQ(board.host.LoadPc(0x0C00), Ack);
    EXPECT_EQ(board.target.State(), Msp430State::Loader);
    EXPECT_EQ(board.target.MemoryOffset(), 0u);
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Read(0x0FF0, 2), (Bytes{0xF2, 0x6F}));

    // So does a new entry.
    ASSERT_EQ(SetOffset(board.host, 1), Ack);
    board.host.Enter();
    EXPECT_EQ(board.target.MemoryOffset(), 0u);
}

// TI does not say; the model steps the 16-bit actual address and keeps the offset, so a block that
// runs past 0xFFFF of its page continues at the page's start.
TEST(MemoryOffset, ABlockPastTheEndOfItsPageWrapsWithinThePage)
{
    Unlocked board;
    ASSERT_EQ(SetOffset(board.host, 1), Ack);
    EXPECT_EQ(board.host.Write(0xFFFC, Pattern(8, 5)), Ack);
    const Bytes data = Pattern(8, 5);
    EXPECT_EQ(board.target.Dump(0x1FFFC, 4), Bytes(data.begin(), data.begin() + 4));
    EXPECT_EQ(board.target.Dump(0x10000, 4), Bytes(data.begin() + 4, data.end()));
    EXPECT_EQ(board.host.Read(0xFFFC, 8), data);
}

TEST(MemoryOffset, MassErasesReachAbove64KAndKeepTheLockedSegment)
{
    const struct {
        std::string name;
        std::string profile;
        bool wrongPassword;
        bool infoALocked;
    } cases[] = {
        {"MassEraseF2619", "F2619", false, true},
        {"WrongPasswordF2619", "F2619", true, true},
        {"MassEraseFG4619", "FG4619", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board(c.profile);
        const Bytes segmentA = board.target.Dump(0x10C0, 64);
        // Programmed everywhere, segment A too where nothing locks it; the key word at 0xFFDE
        // lets a wrong password erase.
        board.target.Load(0x1000, Bytes(c.infoALocked ? 0xC0 : 0x100, 0x00));
        board.target.Load(0x2100, Bytes(0x10000 - 0x2100, 0x00));
        board.target.Load(0x10000, Bytes(0x10000, 0x00));
        board.target.Load(0xFFDE, Bytes{0xFF, 0xFF});
        if (c.wrongPassword)
            EXPECT_EQ(board.host.Password(), Ack) << "acknowledged as TI documents";
        else
            EXPECT_EQ(board.host.Command(BslCommand::MassErase, 0xFF00, bsl::MassEraseKey), Ack);
        EXPECT_EQ(board.target.Dump(0x10000, 0x10000), Bytes(0x10000, 0xFF));
        EXPECT_EQ(board.target.Dump(0x2100, 0x10000 - 0x2100), Bytes(0x10000 - 0x2100, 0xFF));
        EXPECT_EQ(board.target.Dump(0x1000, 0xC0), Bytes(0xC0, 0xFF));
        EXPECT_EQ(board.target.Dump(0x10C0, 64), c.infoALocked ? segmentA : Bytes(64, 0xFF));
    }
}

// The F261x and FG461x show the lower 2 KB of their RAM at 0x1100 at 0x0200 too: one RAM, two
// addresses.
TEST(MemoryOffset, LowRamMirrorsTheRamAt1100)
{
    Unlocked board("FG4619");
    EXPECT_EQ(board.host.Write(0x0200, Pattern(8, 11)), Ack);
    EXPECT_EQ(board.host.Read(0x1100, 8), Pattern(8, 11));
    EXPECT_EQ(board.host.Write(0x18F8, Pattern(8, 13)), Ack);
    EXPECT_EQ(board.host.Read(0x09F8, 8), Pattern(8, 13));
    // 0x1900-0x20FF is RAM of its own; 0x0A00-0x0BFF is vacant.
    EXPECT_EQ(board.host.Write(0x1900, Pattern(2, 17)), Ack);
    EXPECT_EQ(board.host.Read(0x0A00, 2), (Bytes{0xFF, 0x3F}));
}

}  // namespace
}  // namespace vantor::sim
