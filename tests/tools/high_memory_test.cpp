// Memory above FFFF in vantor: images and read ranges there only with --high-memory, checked before
// the port against the most any ROM loader part reaches (1FFFF), and after the unlock against what
// the board's own loader reaches, before anything is written; frames that end at 2^32 do not wrap.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image_check/image_check.h"
#include "images/image_frames.h"
#include "support/wire_frames.h"
#include "tools/cli_support.h"

namespace {

using vantor::cli::Frame;
using vantor::cli::ImageFrames;
using vantor::cli::MemoryImage;
using vantor::test::ProgrammingCli;
using vantor::test::SplitRun;
using vantor::test::VantorSplit;

// A few bytes at 10000 beside code at 1100 and the reset vector.
const char* const HighImage = "@1100\n31 40 00 0A\n@FFFE\n00 11\n@10000\n22 33\nq\n";

struct BeforeThePort {
    const char* name;
    std::string arguments;  // after the board's --port; FW stands for a file of HighImage, TOP for one at 20000
    int exitCode;
    const char* message;
};

void PrintTo(const BeforeThePort& row, std::ostream* out)
{
    *out << row.name;
}

class HighMemoryBeforeThePort : public ProgrammingCli, public ::testing::WithParamInterface<BeforeThePort> {};

TEST_P(HighMemoryBeforeThePort, IsRefusedWithoutTouchingTheBoard)
{
    const BeforeThePort& row = GetParam();
    std::string arguments = row.arguments;
    for (const auto& [word, content] :
         {std::pair<std::string, const char*>{"FW", HighImage}, {"TOP", "@1FFFE\n01 02 03 04\nq\n"}}) {
        const size_t at = arguments.find(word);
        if (at != std::string::npos)
            arguments.replace(at, word.size(), File(word == "FW" ? "fw.txt" : "top.txt", content));
    }
    const SplitRun run = VantorSplit(Port() + arguments);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    EXPECT_TRUE(board.ReceivedBytes().empty()) << "the port was used";
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, HighMemoryBeforeThePort,
    ::testing::Values(
        BeforeThePort{"ImageWithoutTheFlag", "write FW", 7, "data at 10000 lies above FFFF"},
        BeforeThePort{"ImagePastTheHighestReach", "--high-memory program TOP", 7, "data at 20000 lies above 1FFFF"},
        BeforeThePort{"ReadMemoryAddressWithoutTheFlag", "read-memory 10000 16", 2,
                      "expected a hexadecimal address from 0 to FFFF, got 10000"},
        BeforeThePort{"ReadMemorySizeWithoutTheFlag", "read-memory 0 65538", 2, "expected a byte count up to 65536"},
        BeforeThePort{"ReadMemoryPastTheHighestReach", "--high-memory read-memory 1FFF0 17", 2,
                      "the range runs past 1FFFF"},
        BeforeThePort{"ReadPastTheHighestReach", "--high-memory read out.txt 1FFFF 2", 2, "the range runs past 1FFFF"},
        // The sum of a range is not taken modulo 2^32: FFFFFFFF + 2 does not end at 1.
        BeforeThePort{"ReadRangeThatWouldWrap", "--high-memory read-memory FFFFFFFF 2", 2,
                      "the range runs past 1FFFF"}),
    [](const auto& row) { return std::string(row.param.name); });

struct Unreached {
    const char* name;
    const char* profile;
    std::string command;
    const char* message;
};

void PrintTo(const Unreached& row, std::ostream* out)
{
    *out << row.name;
}

// The parameter comes first among the bases, so that the board's profile can be read from it.
const std::string ErasedVerify = "verify --password " + std::string(64, 'F');

class HighMemoryOnLoadersWithoutTheReach : public ::testing::WithParamInterface<Unreached>, public ProgrammingCli {
protected:
    HighMemoryOnLoadersWithoutTheReach() : ProgrammingCli(GetParam().profile) {}
};

// The loader is known once the board is unlocked: an image it cannot reach is refused there, with
// the first address past its reach, before a byte of the image is written.
TEST_P(HighMemoryOnLoadersWithoutTheReach, IsRefusedBeforeAnythingIsWritten)
{
    const Unreached& row = GetParam();
    OnTarget([](vantor::sim::Msp430Target& t) { t.Load(0x1100, std::vector<uint8_t>{0x55, 0xAA}); });
    const std::vector<uint8_t> before = Dump(0x1100, 0x100);
    const SplitRun run = VantorSplit(Port() + "--high-memory " + row.command + " " + File("fw.txt", HighImage));
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    EXPECT_EQ(Dump(0x1100, 0x100), before) << "the image was written";
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, HighMemoryOnLoadersWithoutTheReach,
    ::testing::Values(Unreached{"WriteOnTheF149", "F149", "write",
                                "fw.txt: data at 10000 lies above FFFF, beyond the reach of bootloader 1.30 on the "
                                "F149; nothing was written"},
                      Unreached{"WriteOnTheF2274", "F2274", "write",
                                "data at 10000 lies above FFFF, beyond the reach of bootloader 2.02 on the F2274"},
                      // The erased board's password: the image's own vectors would be refused.
                      Unreached{"VerifyOnTheF149", "F149", ErasedVerify,
                                "beyond the reach of bootloader 1.30 on the F149"},
                      // The old contents unlock the board before its erase: nothing is erased either.
                      Unreached{"KeepInfoOnTheF149", "F149", "program --keep-info",
                                "beyond the reach of bootloader 1.30 on the F149; nothing was written"}),
    [](const auto& row) { return std::string(row.param.name); });

// Without the old password the erase comes first: the refusal says what it left.
TEST_F(ProgrammingCli, HighImageOnTheF149AfterTheEraseSaysTheBoardIsErased)
{
    const SplitRun run = VantorSplit(Port() + "--high-memory program " + File("fw.txt", HighImage));
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find("data at 10000 lies above FFFF, beyond the reach of bootloader 1.30 on the F149; the mass "
                           "erase before this check has left the board erased"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Dump(0x1100, 4), std::vector<uint8_t>(4, 0xFF)) << "the image was written";
}

struct FramesCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> bytes;  // address, count
    uint32_t frameSize;
    std::vector<std::pair<uint32_t, uint32_t>> frames;  // address, length
};

void PrintTo(const FramesCase& row, std::ostream* out)
{
    *out << row.name;
}

class HighFrames : public ::testing::TestWithParam<FramesCase> {};

TEST_P(HighFrames, CoverTheImageWithoutWrapping)
{
    const FramesCase& row = GetParam();
    MemoryImage image;
    for (const auto& [address, count] : row.bytes)
        for (uint32_t i = 0; i < count; ++i)
            image.Set(address + i, 0x12, 1);
    std::vector<std::pair<uint32_t, uint32_t>> frames;
    for (const Frame& frame : ImageFrames(image, row.frameSize))
        frames.emplace_back(frame.address, frame.length);
    EXPECT_EQ(frames, row.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HighFrames,
    ::testing::Values(
        // The library splits a frame at the 64 KB edge; vantor's frames run on across it.
        FramesCase{"AcrossThe64KEdge", {{0xFFF8, 16}}, 248, {{0xFFF8, 16}}},
        FramesCase{"OddEndBelow2To32", {{0xFFFFFFF0, 15}}, 248, {{0xFFFFFFF0, 16}}},
        FramesCase{"EndingAt2To32", {{0xFFFFFF00, 0x100}}, 248, {{0xFFFFFF00, 248}, {0xFFFFFFF8, 8}}},
        FramesCase{"TouchingStretchesAt2To32", {{0xFFFFFFF0, 7}, {0xFFFFFFF7, 9}}, 248, {{0xFFFFFFF0, 16}}}),
    [](const auto& row) { return std::string(row.param.name); });

// A board whose part has flash up to 1FFFF and a loader that reaches it.
class HighMemoryOnTheF2619 : public ProgrammingCli {
protected:
    HighMemoryOnTheF2619() : ProgrammingCli("F2619") {}

    // The set memory offset frames the target received since the records were cleared.
    std::vector<std::string> OffsetFrames()
    {
        std::vector<std::string> offsets;
        for (const auto& frame : vantor::test::ParseWireFrames(board.TargetBytes()))
            if (frame.command == 0x21)
                offsets.push_back(frame.Summary());
        return offsets;
    }
    std::vector<uint8_t> High(uint32_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        OnTarget([&](vantor::sim::Msp430Target& t) { bytes = t.Dump(address, count); });
        return bytes;
    }
};

constexpr uint32_t SpanStart = 0x8000;
constexpr uint32_t SpanSize = 0x20000 - SpanStart;

uint8_t SpanByte(uint32_t address)
{
    return static_cast<uint8_t>((address * 7 + address / 251) & 0x7F);
}

std::string SpanImage()
{
    std::string text = "@8000\n";
    char field[8];
    for (uint32_t i = 0; i < SpanSize; ++i) {
        std::snprintf(field, sizeof field, "%02X%c", SpanByte(SpanStart + i), i % 16 == 15 ? '\n' : ' ');
        text += field;
    }
    return text + "q\n";
}

// 8000 to 1FFFF in one run: the frame that crosses 10000 is cut there, and the page changes once.
TEST_F(HighMemoryOnTheF2619, ProgramsVerifiesAndReadsBackAnImageAcrossThe64KEdge)
{
    const std::string image = File("span.txt", SpanImage());
    const SplitRun program = VantorSplit(Port() + "--high-memory program " + image);
    ASSERT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(OffsetFrames(), std::vector<std::string>{"21@0000+1"});
    std::vector<uint8_t> expected(SpanSize);
    for (uint32_t i = 0; i < SpanSize; ++i)
        expected[i] = SpanByte(SpanStart + i);
    EXPECT_EQ(High(SpanStart, SpanSize), expected);

    board.ClearRecords();
    const SplitRun verify = VantorSplit(Port() + "--high-memory verify --password-file " + image + " " + image);
    ASSERT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_EQ(OffsetFrames(), std::vector<std::string>{"21@0000+1"});

    // The library's file read pauses after each 128 bytes: 8 KB across the edge, not all of it.
    constexpr uint32_t CopyStart = 0xF000;
    constexpr uint32_t CopySize = 0x2000;
    const std::string copy = (dir / "copy.hex").string();
    const SplitRun read = VantorSplit(Port() + "--high-memory read --password-file " + image + " " + copy + " F000 " +
                                      std::to_string(CopySize));
    ASSERT_EQ(read.exitCode, 0) << read.err;
    vantor::imagecheck::CheckOptions options;
    options.addressLimit = 0x20000;
    vantor::imagecheck::CheckedImage back;
    ASSERT_EQ(vantor::imagecheck::ReadImage(copy, std::nullopt, options, back), "");
    ASSERT_EQ(back.memory.ByteCount(), CopySize);
    bool same = true;
    for (uint32_t i = 0; i < CopySize; ++i)
        same = same && back.memory.At(CopyStart + i) == expected[CopyStart - SpanStart + i];
    EXPECT_TRUE(same) << "the file's bytes are not the target's at their addresses";

    const SplitRun dump = VantorSplit(Port() + "--high-memory read-memory --password-file " + image + " 1FFF0 16");
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out.substr(0, 6), "1FFF0:") << dump.out;
}

// Naming a part whose flash goes on above FFFF says what --high-memory says.
TEST_F(HighMemoryOnTheF2619, NamingThePartReachesAbove64K)
{
    const std::string image = File("span.txt", SpanImage());
    const SplitRun program = VantorSplit(Port() + "--part F2619 program " + image);
    ASSERT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(OffsetFrames(), std::vector<std::string>{"21@0000+1"});
    std::vector<uint8_t> top(16);
    for (uint32_t i = 0; i < top.size(); ++i)
        top[i] = SpanByte(0x1FFF0 + i);
    EXPECT_EQ(High(0x1FFF0, 16), top);
}

}  // namespace
