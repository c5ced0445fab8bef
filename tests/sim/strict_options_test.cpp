// The rules a real loader holds a host to and the kinder model does not, each by itself: word
// access from version 1.30 on, the cumulative mass erase time of the F4xx parts, and the loader's own
// line settings; and that every profile keeps them all unless asked for the kinder model.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/bsl_host.h"
#include "vantor_sim/msp430_target.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

struct BlockCase {
    const char* name;
    const char* profile;
    bool strict;
    uint16_t address;
    Bytes data;
    uint16_t storedAt;  // where the bytes land
    Bytes stored;       // what the memory there holds afterwards
};

void PrintTo(const BlockCase& row, std::ostream* os)
{
    *os << row.name;
}

class WordAccess : public ::testing::TestWithParam<BlockCase> {};

// A write, then a read of the same block: what lands where, and what the host reads back.
TEST_P(WordAccess, DecidesWhereAWriteLands)
{
    const BlockCase& c = GetParam();
    Board board(c.profile);
    board.target.SetOptions({.strictWordAccess = c.strict});
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Write(c.address, c.data), Ack);
    EXPECT_EQ(board.target.Dump(c.storedAt, c.stored.size()), c.stored);
    // The read goes the same way, so a host's read-back agrees with what it sent even where the
    // memory does not.
    EXPECT_EQ(board.host.Read(c.address, static_cast<uint16_t>(c.data.size())), c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, WordAccess,
    ::testing::Values(
        BlockCase{"EvenBlock", "F149", true, 0x1100, {1, 2, 3, 4}, 0x1100, {1, 2, 3, 4}},
        BlockCase{"OddStartLandsAWordLower", "F149", true, 0x1101, {1, 2, 3, 4}, 0x1100, {1, 2, 3, 4, 0xFF, 0xFF}},
        BlockCase{"VerifyingLoaderChecksWhereItWrote", "F169", true, 0x1101, {1, 2}, 0x1100, {1, 2, 0xFF}},
        BlockCase{"RamToo", "F149", true, 0x0301, {1, 2}, 0x0300, {1, 2}},
        BlockCase{"BelowWordSpaceByteByByte", "F149", true, 0x0051, {1, 2}, 0x0051, {1, 2}},
        BlockCase{"Loader110ReachesBytes", "F149-1.10", true, 0x0301, {1, 2}, 0x0301, {1, 2}},
        BlockCase{"NotStrictByteByByte", "F149", false, 0x1101, {1, 2, 3, 4}, 0x1100, {0xFF, 1, 2, 3, 4, 0xFF}}),
    [](const auto& row) { return std::string(row.param.name); });

// A word-wise loader sends whole words: an odd count is refused where it reads words, and taken
// below 0x0100 and by the byte-wise 1.10 loader.
TEST(WordAccessRead, OddStartReadsTheWordBelowAndAnOddCountIsRefused)
{
    Board board("F413");
    board.target.SetOptions({.strictWordAccess = true});
    board.target.Load(0xE000, Bytes{0x10, 0x11, 0x12, 0x13});
    board.target.Load(0x0050, Bytes{0x20, 0x21, 0x22});
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Read(0xE001, 2), (Bytes{0x10, 0x11}));
    EXPECT_EQ(board.host.ReadAnswer(0xE001, 3), Nak);
    EXPECT_EQ(board.host.ReadAnswer(0xE000, 1), Nak);
    EXPECT_EQ(board.host.Read(0x0050, 3), (Bytes{0x20, 0x21, 0x22}));

    Board old("F149-1.10");
    ASSERT_EQ(old.host.Password(), Ack);
    EXPECT_EQ(old.host.Read(0x0FF0, 3), (Bytes{0xF1, 0x49, 0x00}));
}

struct EraseCase {
    const char* name;
    const char* profile;
    bool strict;
    int cyclesNeeded;
};

void PrintTo(const EraseCase& row, std::ostream* os)
{
    *os << row.name;
}

class MassEraseCycles : public ::testing::TestWithParam<EraseCase> {};

// The F41x data sheet asks for 200 ms of mass erase in all; at the model's 350 kHz flash clock one
// cycle of 5297 clocks is 15.13 ms, so 14 cycles reach it. Until then the flash keeps what it held,
// the old password with it.
TEST_P(MassEraseCycles, ErasesOnceTheCyclesAddUp)
{
    const EraseCase& c = GetParam();
    Board board(c.profile);
    board.target.SetOptions({.strictMassErase = c.strict});
    const uint32_t flash = board.target.Profile().regions.back().first;
    board.target.Load(flash, Bytes{0x12, 0x34});
    board.target.Load(0xFFE0, Bytes(32, 0x55));
    for (int cycle = 1; cycle <= c.cyclesNeeded; ++cycle) {
        SCOPED_TRACE(cycle);
        EXPECT_EQ(board.host.Command(BslCommand::MassErase, 0xFF00, bsl::MassEraseKey), Ack);
        const bool erased = cycle == c.cyclesNeeded;
        EXPECT_EQ(board.target.Dump(flash, 2) == Bytes(2, 0xFF), erased);
        EXPECT_EQ(board.host.Password(), erased ? Ack : Nak);
    }
    EXPECT_EQ(board.target.Statistics().massErases, static_cast<uint64_t>(c.cyclesNeeded));
}

INSTANTIATE_TEST_SUITE_P(Profiles, MassEraseCycles,
                         ::testing::Values(EraseCase{"F4xxHeldToItsDataSheet", "F413", true, 14},
                                           EraseCase{"F4xxByDefault", "F413", false, 1},
                                           EraseCase{"PartWithoutTheRequirement", "F149", true, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

// Every profile starts as TI documents its loader; the kinder model is asked for by name.
TEST(LoaderOptionsDefault, EveryProfileAsDocumented)
{
    for (const Msp430Profile& profile : Msp430Profiles()) {
        SCOPED_TRACE(profile.name);
        EXPECT_EQ(profile.options, LoaderOptions::AsDocumented());
    }
    const LoaderOptions all = {.ackWrongPassword = true,
                               .openVersionCommand = true,
                               .strictWordAccess = true,
                               .strictMassErase = true,
                               .strictLine = true};
    EXPECT_EQ(LoaderOptions::AsDocumented(), all);
    EXPECT_EQ(LoaderOptions::Lenient(), LoaderOptions{});
}

// What a host meets on a board made without options: each rule as TI documents the loader.
TEST(LoaderDefault, AcknowledgesAWrongPasswordAndStaysLocked)
{
    Board board("F149");
    board.target.Load(0xFFE0, Bytes(32, 0x55));
    EXPECT_EQ(board.host.Password(), Ack);
    EXPECT_FALSE(board.target.Unlocked());
    EXPECT_EQ(board.host.ReadAnswer(0x0FF0, 2), Nak);
}

TEST(LoaderDefault, ReachesWordsFromLoader130)
{
    Board board("F149");
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Write(0x1101, Bytes{1, 2}), Ack);
    EXPECT_EQ(board.target.Dump(0x1100, 3), (Bytes{1, 2, 0xFF})) << "a word lower than sent";
    EXPECT_EQ(board.host.ReadAnswer(0x1100, 3), Nak) << "no half word";
}

TEST(LoaderDefault, MassErasesAnF41xOnlyOverItsCumulativeTime)
{
    Board board("F413");
    board.target.Load(0xE000, Bytes{0x12, 0x34});
    EXPECT_EQ(board.host.Command(BslCommand::MassErase, 0xFF00, bsl::MassEraseKey), Ack);
    EXPECT_EQ(board.target.Dump(0xE000, 2), (Bytes{0x12, 0x34}));
}

TEST(LoaderDefault, OpensTheVersionCommand)
{
    Board board("F169");
    const Bytes answer = board.host.Command(BslCommand::Version, 0, 0);
    ASSERT_EQ(answer.size(), 22u);
    EXPECT_EQ(Bytes(answer.begin() + 4, answer.begin() + 7), (Bytes{0xF1, 0x69, 0x00}));
}

TEST(LoaderDefault, HearsNothingAtTheOldRateAfterAChange)
{
    Board board("F169");
    ASSERT_EQ(board.host.Command(BslCommand::ChangeBaudRate, 0x87E0, 2), Ack);
    EXPECT_EQ(board.host.Sync(), Nothing);
    board.adapter.SetLineSettings({38400, 8, Parity::Even, StopBits::One}, board.host.Now());
    EXPECT_EQ(board.host.Sync(), Ack);
}

TEST(LoaderDefault, AnswersIn8E1WhateverTheHostSet)
{
    Board board("F149");
    board.adapter.SetLineSettings({9600, 8, Parity::None, StopBits::One}, board.host.Now());
    EXPECT_EQ(board.host.Sync(), Nothing) << "the acknowledge's parity bit 0 is a framing error at 8N1";
}

// SLAU319's device table gives the F22xx parts loader 2.02.
TEST(LoaderDefault, F2274ReportsLoader202)
{
    Board board("F2274");
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Read(0x0FFA, 2), (Bytes{0x02, 0x02}));
}

struct LineCase {
    const char* name;
    bool strict;
    LineSettings host;  // what the host sets after the loader's change to 38400 baud
    Bytes syncAnswer;   // what the host hears of its next sync
};

void PrintTo(const LineCase& row, std::ostream* os)
{
    *os << row.name;
}

class LoaderLine : public ::testing::TestWithParam<LineCase> {};

// After a change of rate only a host that follows it is understood, and only in 8E1; the kinder
// model hears and answers a host at any settings.
TEST_P(LoaderLine, UnderstandsOnlyItsOwnSettings)
{
    const LineCase& c = GetParam();
    Board board("F169");
    board.target.SetOptions({.strictLine = c.strict});
    ASSERT_EQ(board.host.Command(BslCommand::ChangeBaudRate, 0x87E0, 2), Ack) << "at the old rate";
    ASSERT_EQ(board.target.UartBaud(), 38400u);
    board.adapter.SetLineSettings(c.host, board.host.Now());
    EXPECT_EQ(board.host.Sync(), c.syncAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LoaderLine,
    ::testing::Values(LineCase{"FollowingHost", true, {38400, 8, Parity::Even, StopBits::One}, Ack},
                      // The sync at 9600 is a low line with a framing error to the loader.
                      LineCase{"HostAtTheOldRate", true, {9600, 8, Parity::Even, StopBits::One}, Nothing},
                      // The sync passes (its parity bit and the host's stop bit agree), the
                      // acknowledge does not: its parity bit is 0 where the host wants a stop bit.
                      LineCase{"HostWithoutParity", true, {38400, 8, Parity::None, StopBits::One}, Nothing},
                      LineCase{"KinderModelAtTheOldRate", false, {9600, 8, Parity::Even, StopBits::One}, Ack},
                      LineCase{"KinderModelWithoutParity", false, {38400, 8, Parity::None, StopBits::One}, Ack}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor::sim
