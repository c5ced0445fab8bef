#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_test_support.h"
#include "image/text_hex_file.h"
#include "platform/format.h"

namespace vantor {
namespace {

using test::BlockLayout;
using test::Counting;
using test::Flatten;
using test::Memory;
using test::ReadText;
using test::Runs;
using test::ScratchFolder;
using test::WriteWholeFile;
using test::WrittenText;

using Layout = std::vector<std::pair<uint32_t, uint32_t>>;

struct ParseErrorCase {
    std::string file;
    std::string text;
};

TEST(CTextHexFile, ParseErrorsNameTheLineAndWhatWasWrong)
{
    const ParseErrorCase cases[] = {
        {"@F000\n31 40\n\tG\n", "Error parsing line 3\n\tG\nUnrecognized source line\n\tG"},
        {"  G0\n", "Error parsing line 1\n  G0\nUnrecognized source line\n  G0"},
        {"@\n", "Error parsing line 1\n@\nUnable to parse address from @"},
        {"@ x\n", "Error parsing line 1\n@ x\nUnable to parse address from @ X"},
        // Junk glued to the address, or an address beyond 32 bits, is refused, not cut short.
        {"  @f0o0\n", "Error parsing line 1\n  @f0o0\nUnable to parse address from @F0O0"},
        {"@123456789\n", "Error parsing line 1\n@123456789\nUnable to parse address from @123456789"},
        {"@F000\n31 100\n", "Error parsing line 2\n31 100\nUnable to parse bytes from source line\n31 100"},
        {"31 10000\n", "Error parsing line 1\n31 10000\nUnable to parse bytes from source line\n31 10000"},
        {"31 40 0a,0b\n", "Error parsing line 1\n31 40 0a,0b\nUnable to parse bytes from source line\n31 40 0A,0B"},
        {"@F000\n\n  31 +5\n", "Error parsing line 3\n  31 +5\nUnable to parse bytes from source line\n31 +5"},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        CTextHexFile image;
        EXPECT_EQ(ReadText(image, dir, c.file), 0);
        EXPECT_EQ(image.ErrorText(), c.text);
        EXPECT_FALSE(image.IsOpen());
    }
}

struct ReadCase {
    const char* name;
    std::string file;
    Layout layout;
    Memory memory;
};

TEST(CTextHexFile, ReadsSectionsIntoSortedBlocks)
{
    Memory counting;
    for (uint32_t i = 0; i < 200; ++i)
        counting[0x1000 + i] = static_cast<uint8_t>(i);
    std::string longLine = "@1000\n";
    for (uint32_t i = 0; i < 200; ++i)
        longLine += (i ? " " : "") + Format("%02x", i);

    const ReadCase cases[] = {
        {"lower case reads as upper",
         "@f000\n31 40 0a\n",
         {{0xF000, 3}},
         {{0xF000, 0x31}, {0xF001, 0x40}, {0xF002, 0x0A}}},
        {"data before any address line goes to 0", "01 02\n", {{0, 2}}, {{0, 1}, {1, 2}}},
        {"data lines of a section run on",
         "@F000\n01\n02 03\n",
         {{0xF000, 1}, {0xF001, 2}},
         {{0xF000, 1}, {0xF001, 2}, {0xF002, 3}}},
        {"lower second section sorted first",
         "@F000\n01\n@1000\n02\n",
         {{0x1000, 1}, {0xF000, 1}},
         {{0x1000, 2}, {0xF000, 1}}},
        {"q does not end reading", "@F000\n01\nq\n@F100\n02\n", {{0xF000, 1}, {0xF100, 1}}, {{0xF000, 1}, {0xF100, 2}}},
        {"blank and space-only lines", "\n   \n@F000\n\n01\n", {{0xF000, 1}}, {{0xF000, 1}}},
        {"white space after @ and after the address", "@ \tF000  start\n01\n", {{0xF000, 1}}, {{0xF000, 1}}},
        {"tabs and stray CRs separate values",
         "@F000\n31\t40\t0A\r\r\n",
         {{0xF000, 3}},
         {{0xF000, 0x31}, {0xF001, 0x40}, {0xF002, 0x0A}}},
        {"every value of a long line is kept",
         longLine + "\n",
         {{0x1000, 16},
          {0x1010, 16},
          {0x1020, 16},
          {0x1030, 16},
          {0x1040, 16},
          {0x1050, 16},
          {0x1060, 16},
          {0x1070, 16},
          {0x1080, 16},
          {0x1090, 16},
          {0x10A0, 16},
          {0x10B0, 16},
          {0x10C0, 8}},
         counting},
        {"20-bit addresses", "@1F000\n01\n", {{0x1F000, 1}}, {{0x1F000, 1}}},
        {"empty file", "", {}, {}},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        CTextHexFile image;
        ASSERT_EQ(ReadText(image, dir, c.file), 1) << c.name << ": " << image.ErrorText();
        EXPECT_EQ(BlockLayout(image), c.layout) << c.name;
        EXPECT_EQ(Flatten(image), c.memory) << c.name;
    }
}

TEST(CTextHexFile, EachReadStartsAtAddressZero)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "a.txt", "@F000\n01\n");
    WriteWholeFile(dir / "b.txt", "02\n");
    CTextHexFile image;
    ASSERT_EQ(image.Open(dir / "a.txt", 1), 1);
    ASSERT_EQ(image.Open(dir / "b.txt", 1), 1);
    EXPECT_EQ(Flatten(image), (Memory{{0, 2}}));
}

TEST(CTextHexFile, WritesTheSectionLayout)
{
    const std::string full = "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\r\n";
    const auto from10 = [](uint32_t count) { return Counting(count, 0x10); };
    const std::pair<Runs, std::string> cases[] = {
        {{}, "q\r\n"},
        {{{0xF000, from10(18)}}, "@F000\r\n" + full + "20 21 \r\nq\r\n"},
        {{{0xF000, from10(16)}, {0xF010, from10(16)}}, "@F000\r\n" + full + full + "q\r\n"},
        {{{0xF100, from10(16)}, {0xF000, from10(16)}}, "@F000\r\n" + full + "@F100\r\n" + full + "q\r\n"},
        {{{0xF003, from10(3)}, {0x0200, from10(1)}}, "@0200\r\n10 \r\n@F003\r\n10 11 12 \r\nq\r\n"},
        {{{0xF000, from10(2)}, {0xF000, from10(1)}}, "@F000\r\n10 11 \r\n@F000\r\n10 \r\nq\r\n"},
        {{{0x12345, from10(2)}}, "@12345\r\n10 11 \r\nq\r\n"},
        {{{0xFFFFFFFF, from10(1)}}, "@FFFFFFFF\r\n10 \r\nq\r\n"},
    };
    for (const auto& [runs, expected] : cases) {
        ScratchFolder dir;
        CTextHexFile image;
        EXPECT_EQ(WrittenText(image, dir, runs), expected);
    }
}

}  // namespace
}  // namespace vantor
