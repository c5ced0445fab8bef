// The 1.10 loader's flaw and its patch, as a host meets them: flash reads and writes go wrong unless
// the last load PC started a patch the host loaded into RAM, and only for the one command after it.
#include "vantor_sim/sim_patch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/bsl_host.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

const Bytes Image(SimPatchImage().begin(), SimPatchImage().end());

// The host's patch sequence after its first password: the processor information, load PC into the
// loader, the password again, the patch written and read back.
void LoadPatch(BslHost& host, const Bytes& patch = Image)
{
    ASSERT_EQ(host.Password(), Ack);
    ASSERT_EQ(host.Read(0x0FF0, 16).size(), 16u);
    ASSERT_EQ(host.LoadPc(0x0C22), Ack);
    ASSERT_EQ(host.Password(), Ack);
    ASSERT_EQ(host.Write(SimPatchAddress, patch), Ack);
    ASSERT_EQ(host.Read(SimPatchAddress, static_cast<uint16_t>(patch.size())), patch);
}

TEST(BslPatch, FileHoldsTheImageTheModelAccepts)
{
    std::ifstream file(VANTOR_SIM_PATCH_FILE);
    ASSERT_TRUE(file) << VANTOR_SIM_PATCH_FILE;
    // TI-TXT: "@ADDR" lines, data lines of hex byte pairs, "q" at the end.
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "@0220");
    Bytes bytes;
    bool ended = false;
    while (std::getline(file, line)) {
        if (line == "q") {
            ended = true;
            break;
        }
        std::istringstream pairs(line);
        std::string pair;
        std::size_t count = 0;
        while (pairs >> pair) {
            ASSERT_EQ(pair.size(), 2u) << line;
            bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
            ++count;
        }
        EXPECT_LE(count, 16u) << line;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(bytes, Image);
    EXPECT_EQ(SimPatchAddress, 0x0220);
}

TEST(BslPatch, Loader110GarblesFlashWithoutThePatch)
{
    Board board("F149-1.10");
    board.target.Load(0x1200, Bytes{0x12, 0x34});
    ASSERT_EQ(board.host.Password(), Ack);
    // The boot ROM and RAM are read and written correctly, so the host can learn the version and
    // write and verify the patch before it runs.
    EXPECT_EQ(board.host.Read(0x0FFA, 2), (Bytes{0x01, 0x10}));
    EXPECT_EQ(board.host.Write(0x0300, Bytes{0xAB, 0xCD}), Ack);
    EXPECT_EQ(board.host.Read(0x0300, 2), (Bytes{0xAB, 0xCD}));
    // Flash: acknowledged, not programmed; read back inverted.
    EXPECT_EQ(board.host.Write(0x1100, Bytes{0x00, 0x00}), Ack);
    EXPECT_EQ(board.target.Dump(0x1100, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(board.host.Read(0x1200, 2), (Bytes{0xED, 0xCB}));
}

TEST(BslPatch, PatchStartedBeforeEachReadAndWriteMakesThemRight)
{
    Board board("F149-1.10");
    board.target.Load(0x1200, Bytes{0x12, 0x34});
    LoadPatch(board.host);
    EXPECT_EQ(board.host.LoadPc(SimPatchAddress), Ack);
    EXPECT_TRUE(board.target.PatchArmed());
    EXPECT_EQ(board.host.Write(0x1100, Bytes{0x55, 0xAA}), Ack);
    EXPECT_EQ(board.target.Dump(0x1100, 2), (Bytes{0x55, 0xAA}));
    EXPECT_EQ(board.host.LoadPc(SimPatchAddress), Ack);
    EXPECT_EQ(board.host.Read(0x1200, 2), (Bytes{0x12, 0x34}));
    // Started once, the patch covers one command: the next read is garbled again.
    EXPECT_EQ(board.host.Read(0x1200, 2), (Bytes{0xED, 0xCB}));
    // Any frame uses it up.
    EXPECT_EQ(board.host.LoadPc(SimPatchAddress), Ack);
    EXPECT_EQ(board.host.Command(BslCommand::SegmentErase, 0x1400, bsl::SegmentEraseKey), Ack);
    EXPECT_EQ(board.host.Read(0x1200, 2), (Bytes{0xED, 0xCB}));
}

// The loader cannot tell one patch from another: whatever the host loaded through it at the entry
// and started there is the patch.
TEST(BslPatch, AnyPatchLoadedAndStartedTheDocumentedWayRuns)
{
    Bytes other = Image;
    other[10] ^= 0x20;
    other.resize(40);
    Board board("F149-1.10");
    LoadPatch(board.host, other);
    EXPECT_EQ(board.host.LoadPc(SimPatchAddress), Ack);
    EXPECT_TRUE(board.target.PatchArmed());
    EXPECT_EQ(board.host.Write(0x1100, Bytes{0x55, 0xAA}), Ack);
    EXPECT_EQ(board.target.Dump(0x1100, 2), (Bytes{0x55, 0xAA}));
}

TEST(BslPatch, NoPatchLoadedLeavesTheTargetRunningWildCode)
{
    const struct {
        std::string name;
        void (*prepare)(Board&);
    } cases[] = {
        {"LostWithPower",
         [](Board& board) {
             LoadPatch(board.host);
             board.host.Enter();
             ASSERT_EQ(board.host.Password(), Ack);
         }},
        {"NeverLoaded", [](Board& board) { ASSERT_EQ(board.host.Password(), Ack); }},
        // RAM holding the bytes is not enough: they must have come through the loader.
        {"PutThereWithoutTheLoader",
         [](Board& board) {
             board.target.Load(SimPatchAddress, Image);
             ASSERT_EQ(board.host.Password(), Ack);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board("F149-1.10");
        c.prepare(board);
        EXPECT_EQ(board.host.LoadPc(SimPatchAddress), Ack);
        EXPECT_EQ(board.target.State(), Msp430State::Program);
        EXPECT_EQ(board.host.Sync(), Nothing);
    }
}

TEST(BslPatch, LoadersWithoutTheFlawRunThePatchHarmlessly)
{
    Board board("F149");
    LoadPatch(board.host);
    board.target.Load(0x1200, Bytes{0x12, 0x34});
    EXPECT_EQ(board.host.LoadPc(SimPatchAddress), Ack);
    EXPECT_EQ(board.target.State(), Msp430State::Loader);
    EXPECT_EQ(board.host.Read(0x1200, 2), (Bytes{0x12, 0x34}));
    EXPECT_EQ(board.host.Read(0x1200, 2), (Bytes{0x12, 0x34}));
}

}  // namespace
}  // namespace vantor::sim
