// Image files to and from the simulated target through the exports, as a program uses them:
// frame gathering, progress, verification, reading back, the password from a file and the patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "image_check/image_check.h"
#include "support/bsl_board.h"
#include "support/elf_writer.h"
#include "support/last_error.h"
#include "support/scratch_folder.h"
#include "support/wire_frames.h"
#include "vantor.h"
#include "vantor_additions.h"

namespace {

using vantor::test::LastError;
using vantor::test::Log;
using vantor::test::Progress;
using vantor::test::RecordingWindow;
using vantor::test::ScratchFolder;
using vantor::test::SimulatedBoard;
using vantor::test::SkippingTime;
using vantor::test::Text;
using Image = std::map<uint32_t, std::vector<uint8_t>>;  // runs of bytes by start address

// Byte i is the low byte of start + 7 * i, so Pattern(0x1201, 5) gives 01 08 0F 16 1D.
// Neighbouring bytes differ, which lets a shifted or swapped byte show up in a comparison.
std::vector<uint8_t> Pattern(uint32_t start, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((start + i * 7) & 0xFF);
    return bytes;
}

// Writes each run as an "@" line with its address, followed by lines of up to 16 bytes, and ends
// the file with "q". An empty image gives just the "q" line, which is a valid file without data.
std::string TiTxt(const Image& image)
{
    std::string text;
    char buf[16];
    for (const auto& [address, bytes] : image) {
        std::snprintf(buf, sizeof buf, "@%04X\n", address);
        text += buf;
        for (size_t i = 0; i < bytes.size(); ++i) {
            // A newline follows every 16th byte and the last one, a space any other. Forty bytes
            // thus become lines of 16, 16 and 8, and a run of 32 gets no empty line.
            std::snprintf(buf, sizeof buf, "%02X%c", bytes[i], (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ');
            text += buf;
        }
    }
    return text + "q\n";
}

// Writes the same image as Intel HEX, in records of up to 16 bytes counted from the start of each
// run.
std::string IntelHex(const Image& image)
{
    std::string text;
    // Adds up the count, both address bytes, the type and the data, then writes the negated low
    // byte, so that all bytes of a record sum to 0 modulo 256. The end record has the sum 01 and
    // becomes ":00000001FF".
    auto record = [&](uint8_t type, uint16_t address, const uint8_t* data, size_t count) {
        char buf[16];
        uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
        std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(count), address, type);
        text += buf;
        for (size_t i = 0; i < count; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", data[i]);
            text += buf;
            sum = static_cast<uint8_t>(sum + data[i]);
        }
        std::snprintf(buf, sizeof buf, "%02X\n", static_cast<uint8_t>(-sum));
        text += buf;
    };
    // Readers start with upper address bits of 0, so an image below 0x10000 needs no address
    // record.
    uint32_t upper = 0;
    for (const auto& [address, bytes] : image) {
        for (size_t i = 0; i < bytes.size(); i += 16) {
            const uint32_t at = address + static_cast<uint32_t>(i);
            // A run at 0x10010 has the upper half 1 and is preceded by ":020000040001F9". This is
            // looked at once per record, so a record must not itself cross a 64 KB boundary, and
            // the runs in these tests don't.
            if ((at >> 16) != upper) {
                upper = at >> 16;
                const uint8_t value[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
                record(0x04, 0, value, 2);
            }
            // The cast keeps the low 16 bits, so 0x10010 is written as 0010 and relies on the
            // address record before it.
            record(0x00, static_cast<uint16_t>(at), bytes.data() + i, std::min<size_t>(16, bytes.size() - i));
        }
    }
    record(0x01, 0, nullptr, 0);
    return text;
}

// S1 records of up to 16 bytes, the S5 count and the S9 end record.
std::string SRecord(const Image& image)
{
    std::string text = "S00600004844521B\n";
    auto record = [&](char type, uint32_t address, const uint8_t* data, size_t count) {
        char buf[16];
        uint8_t sum = static_cast<uint8_t>(count + 3 + (address >> 8) + (address & 0xFF));
        std::snprintf(buf, sizeof buf, "S%c%02X%04X", type, static_cast<unsigned>(count + 3), address & 0xFFFF);
        text += buf;
        for (size_t i = 0; i < count; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", data[i]);
            text += buf;
            sum = static_cast<uint8_t>(sum + data[i]);
        }
        std::snprintf(buf, sizeof buf, "%02X\n", static_cast<uint8_t>(~sum));
        text += buf;
    };
    uint32_t records = 0;
    for (const auto& [address, bytes] : image)
        for (size_t i = 0; i < bytes.size(); i += 16, ++records)
            record('1', address + static_cast<uint32_t>(i), bytes.data() + i, std::min<size_t>(16, bytes.size() - i));
    record('5', records, nullptr, 0);
    record('9', 0, nullptr, 0);
    return text;
}

std::string Elf(const Image& image)
{
    vantor::test::ElfFile file;
    for (const auto& [address, bytes] : image)
        file.segments.emplace_back(address, bytes);
    return vantor::test::WriteElf(file);
}

class ImageFiles : public ::testing::Test {
protected:
    // The profile picks the simulated target, which lets PatchedLoader reuse everything here with
    // another bootloader.
    explicit ImageFiles(const std::string& profile = "F149") : board({}, vantor::test::MakeMsp430(profile)) {}

    void SetUp() override
    {
        RegisterHWND_VANTOR(&window.window, 1124, -1);
        ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
    }

    // Closes first, while the board and the window are still alive to receive what closing sends
    // and reports, and only then drops the window.
    void TearDown() override
    {
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
    }

    // Brings the target to a known state and forgets the traffic that took. Loops call it once per
    // case, so what one case wrote or locked doesn't reach the next.
    void StartUnlocked()
    {
        ASSERT_TRUE(vantor::test::UnlockErasedTargetThroughExports());
        Clear();
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Turns the bytes sent to the target into short texts made of command, address and length:
    // "12@1000+32" is a write of 32 bytes at 1000, and 14 is a read.
    std::vector<std::string> Frames(size_t atLeast = 0)
    {
        return vantor::test::Summaries(vantor::test::ParseWireFrames(board.TargetBytes(atLeast)));
    }

    // Looks straight into the simulator's memory. This adds no frames to the record and gives a
    // result that doesn't depend on the read path under test. The cast holds because the
    // constructor builds the board with MakeMsp430().
    std::vector<uint8_t> Target(uint16_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        board.adapter.WithTarget(
            [&](vantor::sim::Target& t) { bytes = static_cast<vantor::sim::Msp430Target&>(t).Dump(address, count); });
        return bytes;
    }

    // Forgets both the wire record and the window's events, so the checks that follow see only
    // later calls.
    void Clear()
    {
        board.TargetBytes();
        board.ClearRecords();
        window.Clear();
    }

    SkippingTime time;
    SimulatedBoard board;
    RecordingWindow window;
    ScratchFolder dir{"vantor-files"};
};

// Takes one image through writing, verifying, reading back and unlocking, once per file format.
TEST_F(ImageFiles, WriteVerifyAndReadBackInBothFormats)
{
    // The runs cover a length that is no multiple of 16, an odd start with an odd length, an even
    // start with an odd length, and the vector area at FFE0, whose 32 bytes serve as the password
    // further down.
    const Image image = {{0x1100, Pattern(0x1100, 40)},
                         {0x1201, Pattern(0x1201, 5)},
                         {0x2000, Pattern(0x2000, 15)},
                         {0xFFE0, Pattern(0xFFE0, 32)}};
    const std::pair<int, std::string> formats[] = {{VantorFileTiTxt, TiTxt(image)},
                                                   {VantorFileIntelHex, IntelHex(image)}};
    for (const auto& [type, text] : formats) {
        SCOPED_TRACE(type);
        StartUnlocked();
        const std::string path = Write(type == 1 ? "image.txt" : "image.hex", text);
        ASSERT_EQ(WriteFile_VANTOR(path.c_str(), type, 1), 1) << LastError();
        ASSERT_EQ(VerifyFile_VANTOR(path.c_str(), type), 1) << LastError();
        for (const auto& [address, bytes] : image)
            EXPECT_EQ(Target(static_cast<uint16_t>(address), bytes.size()), bytes) << std::hex << address;
        // The run covers 1201 to 1205, so 1206 is the byte that evens out the frame. FF leaves
        // erased flash as it is.
        EXPECT_EQ(Target(0x1206, 1), std::vector<uint8_t>{0xFF}) << "the odd frame's fill byte";

        const std::string copy = dir / (type == 1 ? "copy.txt" : "copy.hex");
        // Reads 64 bytes, the 40 written ones and 24 erased ones after them. Verifying the copy
        // against the target then checks both the reader and the file it produced.
        ASSERT_EQ(ReadFile_VANTOR(copy.c_str(), type, 0x1100, 0x40), 1) << LastError();
        EXPECT_EQ(VerifyFile_VANTOR(copy.c_str(), type), 1) << LastError();
        // Switching off and initializing again locks the target, so the verification at the end
        // can only pass if the password from the file was accepted.
        ASSERT_EQ(PowerOff_VANTOR(), 1);
        // Unlocked again with the new vectors, read from the image itself.
        ASSERT_EQ(InitializeTarget_VANTOR(1), 1);
        ASSERT_EQ(SetPasswordFile_VANTOR(path.c_str(), type), 1) << LastError();
        EXPECT_EQ(VerifyFile_VANTOR(path.c_str(), type), 1) << LastError();
    }
}

// The cases show the rules for frames: adjoining blocks of 16 bytes share a frame up to 128 bytes,
// a gap starts a new one, and an odd end is filled up. Thus 144 bytes become 128 at 1000 and 16 at
// 1080. An image without blocks sends nothing but still reports progress and success.
TEST_F(ImageFiles, BlocksAreGatheredIntoFrames)
{
    const struct {
        const char* name;
        Image image;
        std::vector<std::string> frames;
    } cases[] = {
        {"two contiguous blocks", {{0x1000, Pattern(0x1000, 32)}}, {"12@1000+32"}},
        {"nine blocks", {{0x1000, Pattern(0x1000, 144)}}, {"12@1000+128", "12@1080+16"}},
        {"a gap", {{0x1000, Pattern(0x1000, 16)}, {0x1020, Pattern(0x1020, 16)}}, {"12@1000+16", "12@1020+16"}},
        {"odd last block", {{0x1000, Pattern(0x1000, 15)}}, {"12@1000+16"}},
        {"no blocks", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartUnlocked();
        const std::string path = Write("frames.txt", TiTxt(c.image));
        // Written with verify flag 0, otherwise a read frame would follow each write and upset the
        // expected lists.
        ASSERT_EQ(WriteFile_VANTOR(path.c_str(), VantorFileTiTxt, 0), 1) << LastError();
        EXPECT_EQ(Frames(c.frames.size()), c.frames);
        EXPECT_EQ(window.Only("progress:").front(), Progress(ProgressWriteFile, 0));
        EXPECT_EQ(window.Only("progress:").back(), Progress(ProgressWriteFile, 100));
        EXPECT_EQ(window.Only("text:").back(), Text(1, "Write completed successfully"));
    }
    // The last case sent no frames, so nothing may be left on the wire at this point.
    const auto frames = vantor::test::ParseWireFrames(board.TargetBytes());
    ASSERT_EQ(frames.size(), 0u);
    StartUnlocked();
    const std::string path = Write("odd.txt", TiTxt({{0x1000, Pattern(0x1000, 15)}}));
    ASSERT_EQ(WriteFile_VANTOR(path.c_str(), VantorFileTiTxt, 0), 1);
    const auto sent = vantor::test::ParseWireFrames(board.TargetBytes(30));
    ASSERT_EQ(sent.size(), 1u);
    // Fifteen bytes were in the file, so the sixteenth in the frame is the fill byte.
    EXPECT_EQ(sent[0].data.back(), 0xFF);
    EXPECT_NE(
        std::find(window.events.begin(), window.events.end(), Text(0, "WARNING:  Encountered odd block size at 1000")),
        window.events.end());
}

TEST_F(ImageFiles, ProgressOfWriteVerifyAndRead)
{
    StartUnlocked();
    const std::string path = Write("p.txt", TiTxt({{0x1000, Pattern(0x1000, 48)}}));  // three blocks
    ASSERT_EQ(WriteFile_VANTOR(path.c_str(), VantorFileTiTxt, 1), 1) << LastError();
    const auto writing = [](int position) { return Progress(ProgressWriteFile, position); };
    EXPECT_EQ(window.Only("progress:"),
              (std::vector<std::string>{writing(0), writing(0), writing(33), writing(66), writing(100)}));
    EXPECT_EQ(window.Only("log:0:").front(), Log(NotifyLogUnspecified, "\nRead 0030 bytes from " + path));
    Clear();
    ASSERT_EQ(VerifyFile_VANTOR(path.c_str(), VantorFileTiTxt), 1);
    EXPECT_EQ(window.Only("progress:").back(), Progress(ProgressVerifyFile, 100));
    EXPECT_EQ(window.Only("text:"), (std::vector<std::string>{Text(1, ""), Text(1, "Verifying target with " + path),
                                                              Text(1, ""), Text(1, "Verify completed successfully")}));
    Clear();
    const std::string out = dir / "read.txt";
    ASSERT_EQ(ReadFile_VANTOR(out.c_str(), VantorFileTiTxt, 0x1000, 0x0101), 1) << LastError();
    // The odd tail goes out as the whole word that holds it.
    EXPECT_EQ(Frames(3), (std::vector<std::string>{"14@1000+128", "14@1080+128", "14@1100+2"}));
    const auto reading = [](int position) { return Progress(ProgressReadFile, position); };
    EXPECT_EQ(window.Only("progress:"),
              (std::vector<std::string>{reading(0), reading(49), reading(99), reading(100), reading(100)}));
    EXPECT_EQ(window.Only("log:0:").front(), Log(NotifyLogUnspecified, "\nRead 0000 bytes from " + out));
}

TEST_F(ImageFiles, VerifyFindsAChangedByte)
{
    StartUnlocked();
    const std::string path = Write("v.txt", TiTxt({{0x3000, Pattern(0x3000, 64)}}));
    ASSERT_EQ(WriteFile_VANTOR(path.c_str(), VantorFileTiTxt, 0), 1);
    // Changes one byte behind the exports' back. The pattern holds F5 at this place, since 0x23 *
    // 7 is 0xF5 in hex, so 00 is a real difference. The error must name the byte itself, not the
    // start of its frame at 3000.
    board.adapter.WithTarget([](vantor::sim::Target& t) {
        static_cast<vantor::sim::Msp430Target&>(t).Load(0x3023, std::vector<uint8_t>{0x00});
    });
    EXPECT_EQ(VerifyFile_VANTOR(path.c_str(), VantorFileTiTxt), 0);
    EXPECT_EQ(LastError(), "Verify failed at address 3023");
}

// Every verify flag but 0 reads the frame back. The flash at 0x1100 is programmed to 0x00
// beforehand, and flash only clears bits, so a write of 0x5A there leaves 0x00 and only a real
// read-back notices.
struct VerifyFlagCase {
    const char* name;
    bool file;  // WriteFile_VANTOR, else TxData_VANTOR
    int32_t verify;
};

void PrintTo(const VerifyFlagCase& row, std::ostream* os)
{
    *os << row.name;
}

// Adds a row parameter to the file fixture, so each flag starts with a new board and an empty
// record.
class VerifyFlag : public ImageFiles, public ::testing::WithParamInterface<VerifyFlagCase> {};

TEST_P(VerifyFlag, AnyNonZeroFlagReadsBack)
{
    const VerifyFlagCase& row = GetParam();
    StartUnlocked();
    // Has to follow StartUnlocked(), which would otherwise leave the target erased again.
    board.adapter.WithTarget([](vantor::sim::Target& t) {
        static_cast<vantor::sim::Msp430Target&>(t).Load(0x1100, std::vector<uint8_t>(16, 0x00));
    });
    const std::vector<uint8_t> data(16, 0x5A);
    const std::string path = Write("v.txt", TiTxt({{0x1100, data}}));
    const int result = row.file ? WriteFile_VANTOR(path.c_str(), VantorFileTiTxt, row.verify)
                                : TxData_VANTOR(0x1100, data.data(), 16, row.verify);
    // One write and one read of the same range, then the failure at the first byte, because 5A
    // written over 00 stays 00.
    if (row.verify != 0) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(LastError(), "Verify failed at address 1100");
        EXPECT_EQ(Frames(2), (std::vector<std::string>{"12@1100+16", "14@1100+16"}));
    } else {
        // Without a read-back the call returns 1 although the flash still holds 00: the result
        // then says only that the write was accepted.
        EXPECT_EQ(result, 1) << LastError();
        EXPECT_EQ(Frames(1), std::vector<std::string>{"12@1100+16"});
    }
    // Holds for every row. With a flag the verification failed, and without one there was none, so
    // no row may claim a verified write.
    const auto texts = window.Only("text:");
    const std::string success = Text(1, "Write (with verify) completed successfully");
    EXPECT_EQ(std::find(texts.begin(), texts.end(), success), texts.end());
}

// The values 2 and -1 would slip through a check that compared the flag with 1 or only asked
// whether it was positive.
INSTANTIATE_TEST_SUITE_P(Exports, VerifyFlag,
                         ::testing::Values(VerifyFlagCase{"TxData_1", false, 1}, VerifyFlagCase{"TxData_2", false, 2},
                                           VerifyFlagCase{"TxData_minus1", false, -1},
                                           VerifyFlagCase{"TxData_0", false, 0}, VerifyFlagCase{"WriteFile_2", true, 2},
                                           VerifyFlagCase{"WriteFile_minus1", true, -1},
                                           VerifyFlagCase{"WriteFile_0", true, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The first run at 1000 is within reach and the second is not. No frame may be sent, so the whole
// image has to be checked before its first block is written.
TEST_F(ImageFiles, ImagesAndRangesBeyondSixteenBitsAreRefusedBeforeTheWire)
{
    StartUnlocked();
    const std::string path =
        Write("high.hex", IntelHex({{0x1000, Pattern(0x1000, 16)}, {0x10010, Pattern(0x10010, 16)}}));
    EXPECT_EQ(WriteFile_VANTOR(path.c_str(), VantorFileIntelHex, 1), 0);
    EXPECT_EQ(LastError(), "Image data at 10010 lies above FFFF, beyond the bootloader's reach");
    EXPECT_EQ(VerifyFile_VANTOR(path.c_str(), VantorFileIntelHex), 0);
    const std::string out = dir / "r.txt";
    // FF80 + 100 is 10080, so the range starts within reach and ends beyond it.
    EXPECT_EQ(ReadFile_VANTOR(out.c_str(), VantorFileTiTxt, 0xFF80, 0x100), 0);
    EXPECT_EQ(LastError(), "Unable to read 0100 bytes at FF80: the range runs past FFFF");
    EXPECT_TRUE(Frames().empty());
}

TEST_F(ImageFiles, LoaderRefusesUnknownTypesAndMissingFiles)
{
    // The test writes no file of this name, yet the type is what gets reported, so it is judged
    // before the file is looked for.
    for (const int type : {0, 3}) {
        EXPECT_EQ(WriteFile_VANTOR("x.txt", type, 1), 0);
        EXPECT_EQ(LastError(), "Unrecognized file type " + std::to_string(type));
    }
    const std::string missing = dir / "missing.txt";
    EXPECT_EQ(VerifyFile_VANTOR(missing.c_str(), VantorFileTiTxt), 0);
    EXPECT_EQ(LastError(), missing + " was not found.");
    EXPECT_EQ(IsOpen_VANTOR(), 1);
}

// The wrong password at the end is refused outright, as the kinder model answers it.
TEST_F(ImageFiles, PasswordFromAnImageFillsMissingBytesWithFF)
{
    StartUnlocked();
    std::vector<uint8_t> vectors(32, 0xFF);
    for (size_t i = 16; i < 32; ++i)
        vectors[i] = static_cast<uint8_t>(i);
    board.adapter.WithTarget([&](vantor::sim::Target& t) {
        auto& target = static_cast<vantor::sim::Msp430Target&>(t);
        target.SetOptions(vantor::sim::LoaderOptions::Lenient());
        target.Load(0xFFE0, vectors);
    });
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1);
    // Bytes outside the vector area are ignored; the first half of the area is missing.
    const std::string path =
        Write("pw.txt", TiTxt({{0xFFC0, Pattern(0xFFC0, 16)}, {0xFFF0, {vectors.begin() + 16, vectors.end()}}}));
    window.Clear();
    ASSERT_EQ(SetPasswordFile_VANTOR(path.c_str(), VantorFileTiTxt), 1) << LastError();
    EXPECT_TRUE(window.Only("log:0:").empty()) << "the password file is read without a report";
    uint8_t stored[32];
    int32_t count = 0;
    ASSERT_EQ(GetPasswordData_VANTOR(stored, 32, &count), 1);
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + 32), vectors);

    ASSERT_EQ(InitializeTarget_VANTOR(1), 1);
    const std::vector<uint8_t> wrong(32, 0x00);
    EXPECT_EQ(SetPasswordData_VANTOR(wrong.data()), 0);
    EXPECT_EQ(LastError(), "Ack failed, returned A0");
}

// The same fixture with a target whose bootloader needs the patch before it can be read or
// written.
class PatchedLoader : public ImageFiles {
protected:
    PatchedLoader() : ImageFiles("F149-1.10") {}
};

TEST_F(PatchedLoader, IsLoadedAndStartedBeforeEveryReadAndWrite)
{
    EXPECT_EQ(IsPatchRequired_VANTOR(), 1) << "version 0.0 until read";
    // Names the patch ahead of time, because it is SetPasswordData_VANTOR() further down that
    // loads it into the target.
    ASSERT_EQ(SetPatchFile_VANTOR(VANTOR_SIM_PATCH), 1) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1);
    // Erasing sets the vector area to FF, which makes 32 bytes of FF the right password.
    ASSERT_EQ(MassErase_VANTOR(), 1);
    Clear();
    const std::vector<uint8_t> erased(32, 0xFF);
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    auto frames = Frames(6);
    // Stops the test if frames are missing, since the lines below index up to the sixth.
    ASSERT_GE(frames.size(), 6u);
    // The order is the password, a read of the version, a jump to 0C22 and the password once more.
    // Only then does the patch go to 0220.
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 4),
              (std::vector<std::string>{"10@FFE0+32", "14@0FF0+16", "1A@0C22+0", "10@FFE0+32"}));
    // Only command and address are compared, as the length depends on the patch file.
    EXPECT_EQ(frames[4].substr(0, 7), "12@0220");
    EXPECT_EQ(frames[5].substr(0, 7), "14@0220") << "the patch is verified as it is written";

    Clear();
    uint8_t buffer[16];
    uint32_t received = 0;
    ASSERT_EQ(RxData_VANTOR(0x1000, buffer, 16, &received), 1) << LastError();
    const std::vector<uint8_t> data(16, 0x42);
    ASSERT_EQ(TxData_VANTOR(0x1100, data.data(), 16, 1), 1) << LastError();
    // Every read or write is preceded by a jump to the patch at 0220. That makes three jumps for
    // two calls, because the verified write reads its data back in a frame of its own.
    EXPECT_EQ(Frames(5), (std::vector<std::string>{"1A@0220+0", "14@1000+16", "1A@0220+0", "12@1100+16", "1A@0220+0",
                                                   "14@1100+16"}));

    // Power-down discards the patch, so the next read must go out without the jump to 0220.
    ASSERT_EQ(PowerOff_VANTOR(), 1);
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1);
    Clear();
    RxData_VANTOR(0x1000, buffer, 16, &received);  // locked again, but no longer patched
    EXPECT_EQ(Frames(1), std::vector<std::string>{"14@1000+16"});
}

// A patch file that can't be opened fails at once, and later the unlocking fails too, as this
// bootloader can't go on without it.
TEST_F(PatchedLoader, MissingPatchIsReported)
{
    const std::string missing = dir / "no-patch.txt";
    EXPECT_EQ(SetPatchFile_VANTOR(missing.c_str()), 0);
    EXPECT_EQ(LastError(), "Unable to open patch file " + missing);
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1);
    Clear();
    const std::vector<uint8_t> erased(32, 0xFF);
    EXPECT_EQ(SetPasswordData_VANTOR(erased.data()), 0);
    EXPECT_EQ(LastError(), "No patch file available");
    // The same four frames as with a patch, and then nothing: no write to 0220 is attempted.
    EXPECT_EQ(Frames(4), (std::vector<std::string>{"10@FFE0+32", "14@0FF0+16", "1A@0C22+0", "10@FFE0+32"}));
}

// A patch file is on offer here, so only the bootloader version can be the reason that it isn't
// used.
TEST_F(ImageFiles, LoadersFromVersionOneThirtyNeverGetThePatch)
{
    ASSERT_EQ(SetPatchFile_VANTOR(VANTOR_SIM_PATCH), 1);
    StartUnlocked();
    EXPECT_EQ(IsPatchRequired_VANTOR(), 0);
    uint8_t buffer[2];
    uint32_t received = 0;
    ASSERT_EQ(RxData_VANTOR(0x1000, buffer, 2, &received), 1);
    // The read goes out alone, without the jump to 0220 that a patched bootloader gets.
    EXPECT_EQ(Frames(1), std::vector<std::string>{"14@1000+2"});
}

// The further file types reach the target as the first two do: the same frames for the same
// image, the password from the file's vectors, and a read saved as S-record that reads back.
TEST_F(ImageFiles, FurtherTypesSendTheFramesOfTheSameImageInTiTxt)
{
    const Image image = {{0x1100, Pattern(0x1100, 40)},
                         {0x1201, Pattern(0x1201, 5)},
                         {0x2000, Pattern(0x2000, 15)},
                         {0xFFE0, Pattern(0xFFE0, 32)}};
    StartUnlocked();
    const std::string titxt = Write("image.txt", TiTxt(image));
    ASSERT_EQ(WriteFile_VANTOR(titxt.c_str(), VantorFileTiTxt, 1), 1) << LastError();
    const std::vector<std::string> expected = Frames(8);
    ASSERT_EQ(expected.size(), 8u);  // four frames, each read back
    const struct {
        const char* name;
        int32_t type;
        std::string text;
    } rows[] = {{"S-record", VantorFileSRecord, SRecord(image)}, {"ELF", VantorFileElf, Elf(image)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartUnlocked();
        const std::string path = Write(std::string("image.") + row.name, row.text);
        ASSERT_EQ(WriteFile_VANTOR(path.c_str(), row.type, 1), 1) << LastError();
        EXPECT_EQ(Frames(expected.size()), expected);
        EXPECT_EQ(window.Only("log:0:").front(), Log(NotifyLogUnspecified, "\nRead 005C bytes from " + path));
        for (const auto& [address, bytes] : image)
            EXPECT_EQ(Target(static_cast<uint16_t>(address), bytes.size()), bytes) << std::hex << address;
        ASSERT_EQ(VerifyFile_VANTOR(path.c_str(), row.type), 1) << LastError();
        ASSERT_EQ(PowerOff_VANTOR(), 1);
        ASSERT_EQ(InitializeTarget_VANTOR(1), 1);
        ASSERT_EQ(SetPasswordFile_VANTOR(path.c_str(), row.type), 1) << LastError();
        EXPECT_EQ(VerifyFile_VANTOR(path.c_str(), row.type), 1) << LastError();
    }

    const std::string copy = dir / "copy.s19";
    ASSERT_EQ(ReadFile_VANTOR(copy.c_str(), VantorFileSRecord, 0x1100, 0x40), 1) << LastError();
    EXPECT_EQ(VerifyFile_VANTOR(copy.c_str(), VantorFileSRecord), 1) << LastError();
    vantor::imagecheck::CheckedImage checked;
    ASSERT_EQ(vantor::imagecheck::ReadImageFile(copy, VantorFileSRecord, {}, checked), "");
    std::vector<uint8_t> read;
    for (uint32_t address = 0x1100; address < 0x1140; ++address)
        read.push_back(checked.memory.At(address));
    EXPECT_EQ(read, Target(0x1100, 0x40));
    EXPECT_EQ(checked.memory.ByteCount(), 0x40u);
}

// What the strict readers refuse, and an ELF file to be written, never reach the wire; types that
// name no format stay refused as before.
TEST_F(ImageFiles, FurtherTypesAreRefusedBeforeTheWire)
{
    StartUnlocked();
    const std::string badSum = Write("bad.s19", "S1051100AABB00\nS9030000FC\n");
    const std::string cut = Write("cut.s19", "S1051100AABB84\n");
    const std::string truncatedElf = Write("cut.elf", Elf({{0xF000, Pattern(0xF000, 64)}}).substr(0, 100));
    const std::string high = Write("high.s19", "S2060100101234A2\nS804000000FB\n");
    const std::string elfOut = dir / "out.elf";
    const struct {
        const char* name;
        std::function<int()> call;
        std::string error;
        int32_t kind;
    } rows[] = {
        {"write, wrong checksum", [&] { return WriteFile_VANTOR(badSum.c_str(), VantorFileSRecord, 1); },
         "S-record file " + badSum + ": line 1: checksum 00 is wrong, expected 84", VantorFailureImage},
        {"verify, no end record", [&] { return VerifyFile_VANTOR(cut.c_str(), VantorFileSRecord); },
         "S-record file " + cut + ": ", VantorFailureImage},
        {"password, ELF cut short", [&] { return SetPasswordFile_VANTOR(truncatedElf.c_str(), VantorFileElf); },
         "ELF file " + truncatedElf + ": ", VantorFailureImage},
        {"write, data above FFFF", [&] { return WriteFile_VANTOR(high.c_str(), VantorFileSRecord, 0); },
         "Image data at 10010 lies above FFFF, beyond the bootloader's reach", VantorFailureImage},
        {"read into ELF", [&] { return ReadFile_VANTOR(elfOut.c_str(), VantorFileElf, 0x1100, 0x40); },
         "ELF files are only read: " + elfOut + " cannot be written; choose TI-TXT, Intel HEX or S-record",
         VantorFailureImage},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Clear();
        EXPECT_EQ(row.call(), 0);
        EXPECT_EQ(LastError().substr(0, row.error.size()), row.error) << LastError();
        EXPECT_EQ(GetLastErrorKind_VANTOR(), row.kind);
        EXPECT_TRUE(Frames().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(elfOut));
    for (const int type : {4, 5, 6, 7, 8, 9, 12, 255}) {
        EXPECT_EQ(WriteFile_VANTOR(badSum.c_str(), type, 1), 0);
        EXPECT_EQ(LastError(), "Unrecognized file type " + std::to_string(type));
    }
}

class ImageFilesOnTheF2619 : public ImageFiles {
protected:
    ImageFilesOnTheF2619() : ImageFiles("F2619") {}

    std::vector<uint8_t> High(uint32_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        board.adapter.WithTarget(
            [&](vantor::sim::Target& t) { bytes = static_cast<vantor::sim::Msp430Target&>(t).Dump(address, count); });
        return bytes;
    }
    size_t OffsetFrames()
    {
        const std::vector<std::string> frames = Frames();
        return static_cast<size_t>(
            std::count_if(frames.begin(), frames.end(), [](const std::string& f) { return f.rfind("21@", 0) == 0; }));
    }
};

// The file functions on a loader that reaches 8000-1FFFF: the image written, compared and read
// back into a file that, read again, compares with the target too.
TEST_F(ImageFilesOnTheF2619, WriteVerifyAndReadBackAnImageAcrossThe64KEdge)
{
    StartUnlocked();
    const std::vector<uint8_t> bytes = Pattern(0x8000, 0x18000);
    const std::string path = Write("span.hex", IntelHex({{0x8000, bytes}}));
    ASSERT_EQ(WriteFile_VANTOR(path.c_str(), VantorFileIntelHex, 0), 1) << LastError();
    EXPECT_EQ(High(0x8000, bytes.size()), bytes);
    EXPECT_EQ(OffsetFrames(), 1u) << "the page changes once, at 10000";
    Clear();
    ASSERT_EQ(VerifyFile_VANTOR(path.c_str(), VantorFileIntelHex), 1) << LastError();
    EXPECT_EQ(OffsetFrames(), 2u) << "back to the first page, then the second";
    const std::string out = dir / "back.hex";
    ASSERT_EQ(ReadFile_VANTOR(out.c_str(), VantorFileIntelHex, 0x8000, 0x18000), 1) << LastError();
    ASSERT_EQ(VerifyFile_VANTOR(out.c_str(), VantorFileIntelHex), 1) << LastError();
    EXPECT_EQ(ReadFile_VANTOR(out.c_str(), VantorFileIntelHex, 0x1FF80, 0x100), 0);
    EXPECT_EQ(LastError(), "Unable to read 0100 bytes at 1FF80: the range runs past 1FFFF");
}

}  // namespace
