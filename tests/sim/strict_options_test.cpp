// The rules a real loader holds a host to and the default model does not, each turned on by itself:
// word access from version 1.30 on, and the cumulative mass erase time of the F4xx parts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bsl_host.h"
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

// An odd count is fine for a read: the loader sends the bytes of the words it reads.
TEST(WordAccessRead, OddStartReadsTheWordBelow)
{
    Board board("F413");
    board.target.SetOptions({.strictWordAccess = true});
    board.target.Load(0xE000, Bytes{0x10, 0x11, 0x12, 0x13});
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Read(0xE001, 2), (Bytes{0x10, 0x11}));
    EXPECT_EQ(board.host.Read(0xE001, 3), (Bytes{0x10, 0x11, 0x12}));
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
    const uint16_t flash = board.target.Profile().regions.back().first;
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

}  // namespace
}  // namespace vantor::sim
