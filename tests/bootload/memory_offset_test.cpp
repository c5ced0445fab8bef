// Memory above 64 KB on the ROM loaders that have the set memory offset command: the command's
// frame as TI's Table 2-1 (SLAU319 section 2.2) lays it out, checked byte by byte against frames
// worked out by hand, and the reach the part's profile gives each part and loader version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bootload/part_profile.h"
#include "bootload/rom_loader_protocol.h"
#include "vantor_additions.h"

namespace vantor {
namespace {

// A loader that acknowledges everything, and a record of what was sent to it.
class AcknowledgingLink final : public LoaderLink {
public:
    int Send(const uint8_t* data, uint32_t count) override
    {
        sent.insert(sent.end(), data, data + count);
        return 1;
    }
    int Receive(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t /*timeoutMs*/) override
    {
        for (read = 0; read < count; ++read)
            buffer[read] = 0x90;
        return 1;
    }
    bool TakeLoneByte(uint8_t& /*byte*/) override { return false; }
    bool StopHere() override { return false; }
    int Fail(int32_t kind, std::string text) override
    {
        failureKind = kind;
        failureText = std::move(text);
        return 0;
    }
    const std::string& FailureText() const override { return failureText; }
    int32_t FailureKind() const override { return failureKind; }
    std::string NothingHeardHint() const override { return {}; }

    std::vector<uint8_t> sent;
    std::string failureText;
    int32_t failureKind = VantorFailureNone;
};

struct OffsetFrame {
    const char* name;
    uint32_t pageAddress;  // the first address of the page asked for
    std::vector<uint8_t> wire;
};

class SetMemoryOffsetFrame : public ::testing::TestWithParam<OffsetFrame> {};

// The sync, then header, command 21, L1 = L2 = 4, the address field 0 and the offset where other
// commands carry the length, low byte first, then the checksum: the inverted XOR of the bytes at
// even and at odd offsets.
TEST_P(SetMemoryOffsetFrame, CarriesTheOffsetInTheLengthField)
{
    AcknowledgingLink link;
    RomLoaderProtocol protocol(link, RomLoaderFamily);
    protocol.StartSession(false);
    const OffsetFrame& row = GetParam();
    EXPECT_EQ(protocol.Exchange({.command = LoaderCommand::SetMemoryOffset, .address = row.pageAddress}, {}),
              LoaderAnswer::Acknowledged)
        << link.failureText;
    std::vector<uint8_t> expected{0x80};
    expected.insert(expected.end(), row.wire.begin(), row.wire.end());
    EXPECT_EQ(link.sent, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SetMemoryOffsetFrame,
    ::testing::Values(OffsetFrame{"FirstPage", 0x00000, {0x80, 0x21, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x7B, 0xDA}},
                      OffsetFrame{"SecondPage", 0x10000, {0x80, 0x21, 0x04, 0x04, 0x00, 0x00, 0x01, 0x00, 0x7A, 0xDA}},
                      OffsetFrame{
                          "BothOffsetBytes", 0xABCD0000, {0x80, 0x21, 0x04, 0x04, 0x00, 0x00, 0xCD, 0xAB, 0xB6, 0x71}}),
    [](const auto& row) { return std::string(row.param.name); });

// The header's sequence number runs on through the command as through any other frame.
TEST(SetMemoryOffsetSequence, TakesItsPlaceInTheFrameSequence)
{
    AcknowledgingLink link;
    RomLoaderProtocol protocol(link, RomLoaderFamily);
    protocol.StartSession(false);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(protocol.Exchange({.command = LoaderCommand::MassErase}, {}), LoaderAnswer::Acknowledged);
    link.sent.clear();
    ASSERT_EQ(protocol.Exchange({.command = LoaderCommand::SetMemoryOffset, .address = 0x10000}, {}),
              LoaderAnswer::Acknowledged);
    EXPECT_EQ(link.sent, (std::vector<uint8_t>{0x80, 0x83, 0x21, 0x04, 0x04, 0x00, 0x00, 0x01, 0x00, 0x79, 0xDA}));
}

struct Reach {
    const char* name;
    const char* processorType;  // as the processor information names it
    uint8_t major;
    uint8_t minor;
    bool memoryOffset;
    uint32_t reachEnd;
};

class PartReach : public ::testing::TestWithParam<Reach> {};

TEST_P(PartReach, ComesFromTheLoaderAndThePartsMemory)
{
    const Reach& row = GetParam();
    const PartProfile profile = ProfileFor(RomLoaderFamily, row.processorType, row.major, row.minor);
    EXPECT_EQ(profile.hasMemoryOffset, row.memoryOffset);
    EXPECT_EQ(profile.reachEnd, row.reachEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartReach,
    ::testing::Values(Reach{"F261xLoader212", "F26F", 2, 0x12, true, 0x20000},
                      Reach{"FG461xLoader213", "F46F", 2, 0x13, true, 0x20000},
                      Reach{"F47xxLoader212", "F47F", 2, 0x12, true, 0x20000},
                      // The command alone reaches nothing more where the part has nothing above FFFF.
                      Reach{"F2274Loader212", "F2274", 2, 0x12, true, 0x10000},
                      Reach{"F2274Loader202", "F2274", 2, 0x02, false, 0x10000},
                      Reach{"F261xLoader211", "F26F", 2, 0x11, false, 0x10000},
                      Reach{"F149Loader130", "F149", 1, 0x30, false, 0x10000},
                      Reach{"F169Loader160", "F169", 1, 0x60, false, 0x10000},
                      Reach{"UnknownPartLoader212", "", 2, 0x12, true, 0x10000},
                      Reach{"NothingKnownYet", "", 0, 0, false, 0x10000}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor
