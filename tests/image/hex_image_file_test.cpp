#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "image/image_loader.h"
#include "image/image_test_support.h"
#include "image/intel_hex_file.h"
#include "image/text_hex_file.h"

namespace vantor {
namespace {

using test::AddRuns;
using test::BoxRecorder;
using test::Counting;
using test::Flatten;
using test::ReadText;
using test::ReadWholeFile;
using test::Runs;
using test::ScratchFolder;
using test::WriteWholeFile;
using test::WrittenText;

TEST(CHexImageFile, OpenWithoutReadingLeavesTheFileAloneAndWriteCreatesIt)
{
    ScratchFolder dir;
    const std::string path = dir / "new.txt";
    CTextHexFile image;
    ASSERT_EQ(image.Open(path, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(image.GetFileName(), path);
    EXPECT_EQ(image.GetBlockCount(), 0);
    EXPECT_EQ(image.GetStartAddress(), 0u);
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_EQ(image.AddBlock(bytes, 0x1000, 3), 1);
    ASSERT_EQ(image.Write(), 1);
    EXPECT_EQ(ReadWholeFile(path), "@1000\r\n01 02 03 \r\nq\r\n");
    image.Close();
    EXPECT_EQ(image.GetFileName(), "");
    image.Close();
}

TEST(CHexImageFile, FailedOpenLeavesTheObjectClosedWithTheFileErrorText)
{
    ScratchFolder dir;
    const std::string missing = dir / "missing.txt";
    const std::string inMissingFolder = dir / "gone/x.txt";
    const std::pair<std::string, std::string> cases[] = {
        {missing, missing + " was not found."},
        {inMissingFolder, inMissingFolder + " contains an invalid path."},
#ifndef _WIN32  // a file whose reads fail; Windows has none
        {"/proc/self/mem", "A hardware I/O error was reported while accessing /proc/self/mem."},
#endif
    };
    for (const auto& [path, text] : cases) {
        CTextHexFile image;
        EXPECT_EQ(image.Open(path, 1), 0);
        EXPECT_EQ(image.ErrorText(), text);
        EXPECT_FALSE(image.IsOpen());
        EXPECT_EQ(image.GetFileName(), "");
        EXPECT_EQ(image.GetBlock(0), nullptr);
    }
}

TEST(CHexImageFile, ReportsAFileThatCannotBeWritten)
{
    ScratchFolder dir;
    const std::pair<std::string, std::string> cases[] = {
        {dir / "gone/x.txt", dir / "gone/x.txt" + " contains an invalid path."},
#ifndef _WIN32  // a device that is always full; Windows has none
        {"/dev/full", "Disk full while accessing /dev/full."},
#endif
    };
    for (const auto& [path, text] : cases) {
        CIntelHexFile image;
        ASSERT_EQ(image.Open(path, 0), 1);
        EXPECT_EQ(image.Write(), 0);
        EXPECT_EQ(image.ErrorText(), text);
    }
}

TEST(CHexImageFile, AccessorsOfAReadImage)
{
    ScratchFolder dir;
    const std::string path = dir / "image.txt";
    WriteWholeFile(path, "@F000\n01 02\n@1000\n03\n");
    CTextHexFile image;
    ASSERT_EQ(image.Open(path, 1), 1) << image.ErrorText();
    EXPECT_EQ(image.GetBlockCount(), 2);
    EXPECT_EQ(image.GetByteCount(), 3u);
    EXPECT_EQ(image.GetStartAddress(), 0x1000u);
    EXPECT_EQ(image.GetBlock(0)->GetAddress(), 0x1000u);
    EXPECT_EQ(image.GetBlock(-1), nullptr);
    EXPECT_EQ(image.GetBlock(2), nullptr);
    image.Close();
    EXPECT_EQ(image.GetBlockCount(), 0);
    EXPECT_EQ(image.GetByteCount(), 0u);
    EXPECT_EQ(image.GetStartAddress(), 0u);
}

TEST(CHexImageFile, ExtractBlockFillsTheWindowLaterBlocksWinning)
{
    CTextHexFile image;
    ASSERT_EQ(image.Open("unused.txt", 0), 1);
    std::array<uint8_t, 40> low{}, high{};
    low.fill(0x11);
    high.fill(0x22);
    image.AddBlock(high.data(), 0xFFF0, 8);  // 0xFFF0..0xFFF7
    image.AddBlock(low.data(), 0xFFD8, 12);  // 0xFFD8..0xFFE3
    image.AddBlock(low.data(), 0xFFF4, 2);   // later in the list: wins over the first block
    std::array<uint8_t, 32> password;
    password.fill(0xFF);
    ASSERT_EQ(image.ExtractBlock(password.data(), 0xFFE0, 32), 1);
    std::array<uint8_t, 32> expected;
    expected.fill(0xFF);
    for (size_t i = 0; i < 4; ++i)
        expected[i] = 0x11;
    for (size_t i = 16; i < 24; ++i)
        expected[i] = 0x22;
    expected[20] = expected[21] = 0x11;
    EXPECT_EQ(password, expected);
}

TEST(CHexImageFile, ImageOperationsOnAClosedObjectAreCriticalErrors)
{
    BoxRecorder boxes;
    CTextHexFile image;
    uint8_t buffer[4] = {};
    EXPECT_EQ(image.ExtractBlock(buffer, 0, 4), 0);
    const std::string extract = "Called while file closed in CHexImageFile::ExtractBlock()\n\nContact program vendor\n";
    EXPECT_EQ(image.ErrorText(), extract);
    EXPECT_EQ(image.AddBlock(buffer, 0, 4), 0);
    const std::string add = "Called while file closed in CHexImageFile::AddBlock()\n\nContact program vendor\n";
    EXPECT_EQ(image.ErrorText(), add);
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"CHexImageFile Critical Error|" + extract,
                                                     "CHexImageFile Critical Error|" + add}));
}

TEST(OpenImageFile, RefusesUnknownFileTypes)
{
    for (const int32_t type : {0, 3, -1}) {
        std::string error;
        EXPECT_EQ(OpenImageFile("x.txt", type, 1, 0, error), nullptr);
        EXPECT_EQ(error, "Unrecognized file type " + std::to_string(type));
    }
}

TEST(OpenImageFile, MakesTheFormatOfTheTypeAndAnnouncesTheByteCount)
{
    ScratchFolder dir;
    const std::string txt = dir / "image.txt";
    const std::string hex = dir / "image.hex";
    {
        CTextHexFile writer;
        writer.Open(txt, 0);
        std::vector<uint8_t> bytes(0x1234, 0x5A);
        writer.AddBlock(bytes.data(), 0x4000, 0x1234);
        ASSERT_EQ(writer.Write(), 1);
    }
    WriteWholeFile(hex, ":04F000003140000A91\n:00000001FF\n");
    struct Case {
        std::string path;
        int32_t type, report, read;
        bool intel;
        std::vector<std::string> announced;
    } cases[] = {
        {txt, 1, 1, 1, false, {"\nRead 1234 bytes from " + txt}},
        {txt, 1, 0, 1, false, {}},
        {hex, 2, 1, 1, true, {"\nRead 0004 bytes from " + hex}},
        {dir / "later.hex", 2, 1, 0, true, {"\nRead 0000 bytes from " + dir / "later.hex"}},
        {txt, 1, 2, 1, false, {}},  // only exactly 1 announces
    };
    for (const auto& c : cases) {
        std::string error = "untouched";
        std::vector<std::string> announced;
        auto image = OpenImageFile(c.path, c.type, c.report, c.read, error,
                                   [&](const std::string& text) { announced.push_back(text); });
        ASSERT_NE(image, nullptr) << error;
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(dynamic_cast<CIntelHexFile*>(image.get()) != nullptr, c.intel);
        EXPECT_EQ(image->GetFileName(), c.path);
        EXPECT_EQ(announced, c.announced);
        image->Close();
    }
}

TEST(OpenImageFile, HandsBackTheImagesErrorText)
{
    ScratchFolder dir;
    const std::string bad = dir / "bad.hex";
    WriteWholeFile(bad, ":04F000003140000A92\n");
    const std::string missing = dir / "missing.txt";
    const std::pair<std::string, std::string> cases[] = {
        {bad, "Error parsing line 1\n:04F000003140000A92\nHex record checksum failed\n:04F000003140000A92"},
        {missing, missing + " was not found."},
    };
    for (const auto& [path, text] : cases) {
        std::string error;
        bool announced = false;
        EXPECT_EQ(OpenImageFile(path, 2, 1, 1, error, [&](const std::string&) { announced = true; }), nullptr);
        EXPECT_EQ(error, text);
        EXPECT_FALSE(announced);
    }
}

// What each format writes, it reads back as the same bytes at the same addresses: runs that
// touch, overlap, cross 64 KiB boundaries, lie above 0xFFFF, and one long enough that the writer
// hands its text to the file in several pieces.
template <class File>
class EveryFormat : public ::testing::Test {
};

struct FormatName {
    template <class File>
    static std::string GetName(int)
    {
        return std::is_same_v<File, CTextHexFile> ? "TiTxt" : "IntelHex";
    }
};

using Formats = ::testing::Types<CTextHexFile, CIntelHexFile>;
TYPED_TEST_SUITE(EveryFormat, Formats, FormatName);

TYPED_TEST(EveryFormat, ReadsBackWhatItWrote)
{
    const Runs runs = {{0xF003, Counting(40, 0x10)}, {0x1000, Counting(16)},  {0x1008, Counting(3, 0x10)},
                       {0xFFF8, Counting(20)},       {0x1FFF8, Counting(20)}, {0x12345, Counting(33)},
                       {0x4000, Counting(0x3000, 7)}};
    ScratchFolder dir;
    TypeParam writer;
    const std::string text = WrittenText(writer, dir, runs);
    TypeParam read;
    ASSERT_EQ(ReadText(read, dir, text), 1) << read.ErrorText();
    TypeParam built;
    ASSERT_EQ(built.Open("unused", 0), 1);
    AddRuns(built, runs);
    EXPECT_EQ(Flatten(read), Flatten(built));
    EXPECT_EQ(read.GetByteCount(), built.GetByteCount());
}

}  // namespace
}  // namespace vantor
