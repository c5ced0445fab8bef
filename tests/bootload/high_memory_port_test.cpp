// The port on a loader that reaches memory above 64 KB (the F2619's 2.1x loader, simulated): the
// set memory offset frame goes out before a request in another page than the loader holds, and
// only then; reads and writes are cut at the page edge; a loader that starts again is in page 0.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "support/bsl_board.h"

namespace vantor {
namespace {

using test::BslTest;

// The parameter names the simulator's profile; it comes first among the bases, so that the board
// can be made from it.
class HighMemoryPort : public ::testing::WithParamInterface<const char*>, public BslTest {
protected:
    HighMemoryPort() : BslTest(GetParam()) {}

    std::vector<uint8_t> TargetBytes(uint32_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        OnTarget([&](sim::Msp430Target& t) { bytes = t.Dump(address, count); });
        return bytes;
    }
};

using Summaries = std::vector<std::string>;

TEST_P(HighMemoryPort, WritesReadsAndVerifiesAcrossThe64KEdge)
{
    EraseAndUnlock();
    std::vector<uint8_t> data(32);
    std::iota(data.begin(), data.end(), uint8_t{0x40});
    ASSERT_EQ(port.TxData(0xFFF0, data.data(), 32, 0), 1) << port.ErrorText();
    EXPECT_EQ(Frames(3), (Summaries{"12@FFF0+16", "21@0000+1", "12@0000+16"})) << "one frame a page";
    EXPECT_EQ(TargetBytes(0xFFF0, 32), data);
    Clear();

    std::vector<uint8_t> back(32);
    uint32_t received = 0;
    ASSERT_EQ(port.RxData(0xFFF0, back.data(), 32, received), 1) << port.ErrorText();
    EXPECT_EQ(back, data);
    EXPECT_EQ(Frames(4), (Summaries{"21@0000+0", "14@FFF0+16", "21@0000+1", "14@0000+16"}));
    Clear();

    ASSERT_EQ(port.VerifyData(0x10000, data.data() + 16, 16), 1) << port.ErrorText();
    EXPECT_EQ(Frames(1), Summaries{"14@0000+16"}) << "the loader is in that page already";
}

TEST_P(HighMemoryPort, SegmentEraseReachesTheSecondPage)
{
    EraseAndUnlock();
    const std::vector<uint8_t> word{0x12, 0x34};
    ASSERT_EQ(port.TxData(0x1FE00, word.data(), 2, 0), 1) << port.ErrorText();
    ASSERT_EQ(port.SectorErase(0x1FE00), 1) << port.ErrorText();
    EXPECT_EQ(TargetBytes(0x1FE00, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    ASSERT_EQ(port.SectorErase(0xFE00), 1) << port.ErrorText();
    const Summaries frames = Frames(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], "21@0000+1");
    EXPECT_EQ(frames[2].substr(0, 8), "16@FE00+") << "segment erase in the second page, no new offset";
    EXPECT_EQ(frames[3], "21@0000+0");
    EXPECT_EQ(frames[4].substr(0, 8), "16@FE00+");
}

TEST_P(HighMemoryPort, ALoaderStartedAgainIsInTheFirstPage)
{
    EraseAndUnlock();
    const std::vector<uint8_t> word{0x12, 0x34};
    ASSERT_EQ(port.TxData(0x10000, word.data(), 2, 0), 1) << port.ErrorText();
    ASSERT_EQ(port.InitializeTarget(1), 1) << port.ErrorText();
    ASSERT_EQ(port.SetPassword(test::ErasedPassword()), 1) << port.ErrorText();
    Clear();
    std::vector<uint8_t> back(2);
    uint32_t received = 0;
    ASSERT_EQ(port.RxData(0x2100, back.data(), 2, received), 1) << port.ErrorText();
    ASSERT_EQ(port.RxData(0x10000, back.data(), 2, received), 1) << port.ErrorText();
    EXPECT_EQ(back, word);
    EXPECT_EQ(Frames(3), (Summaries{"14@2100+2", "21@0000+1", "14@0000+2"}));
}

TEST_P(HighMemoryPort, RangesPastTheTopOfTheFlashAreRefusedBeforeTheWire)
{
    EraseAndUnlock();
    std::vector<uint8_t> data(32, 0x11);
    EXPECT_EQ(port.TxData(0x1FFF0, data.data(), 32, 0), 0);
    EXPECT_EQ(port.ErrorText(), "Unable to write 0020 bytes at 1FFF0: the range runs past 1FFFF");
    EXPECT_EQ(port.LoadPC(0x20000), 0);
    EXPECT_EQ(port.ErrorText(), "Unable to load PC at 20000: the address lies past 1FFFF");
    EXPECT_TRUE(board.TargetBytes().empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, HighMemoryPort, ::testing::Values("F2619", "FG4619"),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace vantor
