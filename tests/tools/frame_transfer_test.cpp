// How vantor cuts an image into bootstrap loader frames, as the simulated target receives them:
// whole words at even addresses with 0xFF fill, up to 248 bytes a frame, and after a mass erase no
// write of a frame that holds only 0xFF (but still its read-back).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/transfer_figures.h"
#include "support/wire_frames.h"
#include "tools/cli_support.h"

namespace {

using vantor::test::ProgrammingCli;
using vantor::test::SplitRun;
using vantor::test::VantorSplit;

// Image bytes: count of them from address, all value, or with value -1 a pattern that is never 0xFF.
struct Bytes {
    uint32_t address;
    uint32_t count;
    int value = -1;

    uint8_t At(uint32_t a) const { return value >= 0 ? static_cast<uint8_t>(value) : static_cast<uint8_t>(a % 0xF1); }
};

std::string TiTxt(const std::vector<Bytes>& runs)
{
    std::string text;
    char field[16];
    for (const Bytes& run : runs) {
        std::snprintf(field, sizeof field, "@%04X\n", run.address);
        text += field;
        for (uint32_t i = 0; i < run.count; ++i) {
            std::snprintf(field, sizeof field, "%02X%c", run.At(run.address + i),
                          i % 16 == 15 || i + 1 == run.count ? '\n' : ' ');
            text += field;
        }
    }
    return text + "q\n";
}

// "12@1100+4" for each write, "14@1100+4" for each read and "1C@2000+248" for each erase check of image memory, in the order sent (the
// unlock's read of the processor information lies below 1000 and is left out).
std::vector<std::string> ImageFrames(vantor::test::SimulatedBoard& board)
{
    std::vector<std::string> frames;
    for (const auto& frame : vantor::test::ParseWireFrames(board.TargetBytes()))
        if ((frame.command == 0x12 || frame.command == 0x14 || frame.command == 0x1C) && frame.address >= 0x1000)
            frames.push_back(frame.Summary());
    return frames;
}

// Each frame written and read back at once; "fill 1100+4" is a read of the target's own bytes
// that fill the next frame's words where the image has none.
std::vector<std::string> WrittenAndRead(const std::vector<std::string>& frames)
{
    std::vector<std::string> out;
    for (const auto& frame : frames) {
        if (frame.rfind("fill ", 0) == 0)
            out.push_back("14@" + frame.substr(5));
        else
            out.insert(out.end(), {"12@" + frame, "14@" + frame});
    }
    return out;
}

class FrameTransfer : public ProgrammingCli {
protected:
    explicit FrameTransfer(const char* profile = "F149") : ProgrammingCli(profile) {}

    SplitRun Run(const std::string& arguments, const std::vector<Bytes>& image)
    {
        board.ClearRecords();
        return VantorSplit(Port() + arguments + " " + File("fw.txt", TiTxt(image)));
    }
};

struct Framing {
    const char* name;
    const char* options;
    std::vector<Bytes> image;
    std::vector<std::string> frames;  // each written and read back
};

class Framings : public FrameTransfer, public ::testing::WithParamInterface<Framing> {};

TEST_P(Framings, CarryTheImageInWholeWords)
{
    const Framing& row = GetParam();
    const SplitRun run = Run(std::string("write ") + row.options, row.image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ImageFrames(board), WrittenAndRead(row.frames));
}

INSTANTIATE_TEST_SUITE_P(
    Images, Framings,
    ::testing::Values(
        Framing{"OddStartAndOddEnd", "", {{0x1101, 2}}, {"fill 1100+4", "1100+4"}},
        Framing{"LongStretch", "", {{0x2000, 600}}, {"2000+248", "20F8+248", "21F0+104"}},
        Framing{"LongStretchIn128",
                "--frame-size 128",
                {{0x2000, 600}},
                {"2000+128", "2080+128", "2100+128", "2180+128", "2200+88"}},
        Framing{"HolesSplitFrames", "", {{0x1100, 4}, {0x1200, 2}, {0xFFFE, 2}}, {"1100+4", "1200+2", "FFFE+2"}},
        Framing{"OneByteGapInsideAFrame", "", {{0x1100, 3}, {0x1104, 2}}, {"fill 1102+2", "1100+6"}},
        Framing{"GapInsideAFullFrame", "", {{0x2000, 247}, {0x20F8, 8}}, {"fill 20F6+2", "2000+248", "20F8+8"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Code, and a frame's worth of erased flash the image states explicitly.
const std::vector<Bytes> CodeAndBlank{{0x1100, 4}, {0x2000, 248, 0xFF}};

struct Skipping {
    const char* name;
    const char* profile;
    const char* arguments;
    bool eraseIgnored;  // the loader acknowledges the mass erase without carrying it out
    int exitCode;
    std::vector<std::string> frames;
};

class Skippings : public FrameTransfer, public ::testing::WithParamInterface<Skipping> {
protected:
    Skippings() : FrameTransfer(GetParam().profile) {}
};

TEST_P(Skippings, LeaveOutOnlyBlankFramesAfterAnErase)
{
    const Skipping& row = GetParam();
    OnTarget([&](vantor::sim::Msp430Target& t) {
        if (row.eraseIgnored) {
            t.Load(0x2000, std::vector<uint8_t>{0x00, 0x00});  // old firmware the erase should have cleared
            vantor::sim::BslFaults faults;
            faults.refuseFrame = t.Statistics().frames + 1;  // the first frame after entry: the mass erase
            faults.refuseByte = 0x90;
            t.SetFaults(faults);
        }
    });
    const SplitRun run = Run(row.arguments, CodeAndBlank);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_EQ(ImageFrames(board), row.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Skippings,
    ::testing::Values(
        Skipping{
            "ProgramReadsTheBlankFrameBack", "F149", "program", false, 0, {"12@1100+4", "14@1100+4", "14@2000+248"}},
        Skipping{"ProgramWithoutVerifySendsNothingForIt", "F149", "program --no-verify", false, 0, {"12@1100+4"}},
        Skipping{"TheReadBackShowsAnEraseThatDidNotHappen",
                 "F149",
                 "program",
                 true,
                 6,
                 {"12@1100+4", "14@1100+4", "14@2000+248"}},
        Skipping{"WriteWithoutEraseSendsEveryFrame", "F149", "write", false, 0, WrittenAndRead({"1100+4", "2000+248"})},
        // A 1.60 loader verifies each write itself and has the erase check: nothing is read back.
        Skipping{"TheLoaderChecksTheBlankFrame", "F169", "program", false, 0, {"12@1100+4", "1C@2000+248"}},
        Skipping{
            "TheEraseCheckShowsAnEraseThatDidNotHappen", "F169", "program", true, 6, {"12@1100+4", "1C@2000+248"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FrameTransfer, ProgramLeavesTheImageAndErasedFlashElsewhere)
{
    OnTarget([](vantor::sim::Msp430Target& t) { t.Load(0x1000, std::vector<uint8_t>(0xF000, 0x00)); });
    const std::vector<Bytes> image{{0x1101, 3},       {0x1200, 500}, {0x1400, 300, 0xFF},
                                   {0x15FF, 1, 0x12}, {0x1601, 700}, {0xFFE0, 32}};
    ASSERT_EQ(Run("program", image).exitCode, 0);
    std::vector<uint8_t> expected(0xF000, 0xFF);
    for (const Bytes& run : image)
        for (uint32_t a = run.address; a < run.address + run.count; ++a)
            expected[a - 0x1000] = run.At(a);
    EXPECT_EQ(Dump(0x1000, 0xF000), expected);
}

TEST_F(FrameTransfer, ComparesOnlyTheImagesBytesUnderAFullFrame)
{
    // The fill byte after the image's odd end sits over data that a write without erase keeps.
    const std::vector<Bytes> image{{0x2000, 247}};
    OnTarget([](vantor::sim::Msp430Target& t) { t.Load(0x20F7, std::vector<uint8_t>{0x5A}); });
    for (const char* command : {"write", "verify"}) {
        const SplitRun run = Run(command, image);
        EXPECT_EQ(run.exitCode, 0) << command << "\n" << run.err;
        EXPECT_EQ(ImageFrames(board).back(), "14@2000+248") << command;
    }
    EXPECT_EQ(Dump(0x20F7, 1), std::vector<uint8_t>{0x5A});
}

TEST_F(FrameTransfer, ReportsTheRateAgainstTheWireFloor)
{
    SplitRun run = Run("--json program", CodeAndBlank);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 4 bytes written, 252 read back: 256 bytes of 11 bit times at 9600 baud.
    EXPECT_NE(
        run.out.find(",\"transfer\":{\"frame_size\":248,\"frames\":2,\"frames_skipped\":1,\"frames_erase_checked\":0,"
                     "\"verification\":\"readback\",\"baud\":9600,\"bytes_written\":4,"
                     "\"bytes_read\":252,\"seconds\":"),
        std::string::npos)
        << run.out;
    // The fast simulator moves the bytes quicker than 9600 baud could: a share of the wire floor
    // would mean nothing there, and is left out.
    for (const char* field : {",\"bytes_per_second\":", ",\"wire_floor_seconds\":0.293,\"floor_share\":null}"})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << "\n" << run.out;
    EXPECT_NE(run.err.find("\n252 bytes in "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("wire floor"), std::string::npos) << run.err;

    run = Run("--json verify --frame-size 128", CodeAndBlank);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"frame_size\":128,\"frames\":3,\"frames_skipped\":0,\"frames_erase_checked\":0,"
                           "\"verification\":\"readback\",\"baud\":9600,\"bytes_written\":0,"
                           "\"bytes_read\":252,"),
              std::string::npos)
        << run.out;
}

TEST(TransferFigures, GiveTheWireFloorShareOnlyWhereTheLineSetThePace)
{
    vantor::cli::TransferFigures figures;
    figures.imageBytes = 60032;
    figures.bytesWritten = 60032;
    figures.bytesRead = 60032;
    figures.seconds = 152.3;  // at 9600 baud the floor is 137.6 s
    EXPECT_EQ(vantor::cli::TransferSummary(figures), "60032 bytes in 152.3 s: 394 B/s, 90% of the wire floor");
    EXPECT_NE(vantor::cli::TransferJson(figures).find("\"floor_share\":0.9033}"), std::string::npos);
    figures.seconds = 0.07;  // a simulator without wire timing
    EXPECT_EQ(vantor::cli::TransferSummary(figures), "60032 bytes in 0.1 s: 857600 B/s");
    EXPECT_NE(vantor::cli::TransferJson(figures).find("\"floor_share\":null}"), std::string::npos);
}

TEST(FrameSizeOption, RefusesSizesTheLoaderCannotTakeBeforeOpeningThePort)
{
    for (const char* arguments : {"program --frame-size 7", "write --frame-size 0", "verify --frame-size 250",
                                  "program --frame-size 0x100", "write --frame-size x"}) {
        const SplitRun run = VantorSplit(std::string("--port /dev/vantor-no-such-port ") + arguments + " fw.txt");
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.err;
        EXPECT_NE(run.err.find("--frame-size: expected an even frame size from 2 to 248"), std::string::npos)
            << run.err;
    }
}

}  // namespace
