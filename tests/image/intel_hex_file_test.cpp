#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_test_support.h"
#include "image/intel_hex_file.h"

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

// Six good records, so that a bad seventh line is reported as line 7.
const std::string SixGoodLines = "\n:00000001FF\n; comment\n:0100000001FE\n  :garbage\n:00F0000010\n";

TEST(CIntelHexFile, ParseErrorsNameTheLineAndWhatWasWrong)
{
    const std::pair<std::string, std::string> cases[] = {
        {":0000000", "Hex record is truncated"},
        {":04F000003140000A", "Hex record is truncated"},
        {":0GF000003140000A91", "Could not convert byte count"},
        {":04F0X0003140000A91", "Could not convert hex record address"},
        {":04F000 03140000A91", "Could not convert record type"},
        {":04F00000314000zA91", "Could not convert record values"},
        {":04F000003140000A9g", "Could not convert hex record checksum"},
        {":04F000003140000B91", "Hex record checksum failed"},
        {":020000040001F8", "Hex record checksum failed"},
        {":0100000401FA", "Extended address record holds 1 bytes, expected 2"},
    };
    ScratchFolder dir;
    for (const auto& [record, message] : cases) {
        CIntelHexFile image;
        EXPECT_EQ(ReadText(image, dir, SixGoodLines + record + "\r\n:00000001FF\r\n"), 0);
        EXPECT_EQ(image.ErrorText(), "Error parsing line 7\n" + record + "\n" + message + "\n" + record);
        EXPECT_FALSE(image.IsOpen());
    }
}

struct ReadCase {
    const char* name;
    std::string file;
    Layout layout;
};

TEST(CIntelHexFile, ReadsDataRecordsAtTheirAddresses)
{
    const ReadCase cases[] = {
        {"one record", ":04F000003140000A91\n", {{0xF000, 4}}},
        {"lower case digits", ":04f000003140000a91\n", {{0xF000, 4}}},
        {"32 bytes make two blocks",
         ":20100000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FE0\n",
         {{0x1000, 16}, {0x1010, 16}}},
        {"end-of-file record does not end reading",
         ":0100000001FE\n:00000001FF\n:01F00000AA65\n",
         {{0x0000, 1}, {0xF000, 1}}},
        {"empty data record", ":00F0000010\n", {}},
        {"start address records are passed over", ":0400000300001000E9\n:0400000500001000E7\n", {}},
        {"a record across 0xFFFF runs on", ":10FFF800000102030405060708090A0B0C0D0E0F81\n", {{0xFFF8, 16}}},
        {"extended linear address 0", ":020000040000FA\n:01F00000AA65\n", {{0xF000, 1}}},
        {"extended linear address 1", ":020000040001F9\n:01F00000AA65\n", {{0x1F000, 1}}},
        {"linear address changes twice",
         ":020000040001F9\n:0100000011EE\n:020000040000FA\n:0100000022DD\n",
         {{0x00000, 1}, {0x10000, 1}}},
        {"extended segment address", ":020000021000EC\n:01F00000AA65\n", {{0x1F000, 1}}},
        {"a segment's offset wraps inside it", ":020000021000EC\n:04FFFE0001020304F5\n", {{0x10000, 2}, {0x1FFFE, 2}}},
        {"linear addresses wrap at 4 GiB",
         ":02000004FFFFFC\n:04FFFE0001020304F5\n",
         {{0x00000000, 2}, {0xFFFFFFFE, 2}}},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        CIntelHexFile image;
        ASSERT_EQ(ReadText(image, dir, c.file), 1) << c.name << ": " << image.ErrorText();
        EXPECT_EQ(BlockLayout(image), c.layout) << c.name;
    }
}

TEST(CIntelHexFile, EachReadStartsWithoutAnExtendedAddress)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "a.hex", ":020000040001F9\n");
    WriteWholeFile(dir / "b.hex", ":01F00000AA65\n");
    CIntelHexFile image;
    ASSERT_EQ(image.Open(dir / "a.hex", 1), 1);
    ASSERT_EQ(image.Open(dir / "b.hex", 1), 1);
    EXPECT_EQ(Flatten(image), (Memory{{0xF000, 0xAA}}));
}

TEST(CIntelHexFile, WritesOneRecordPerBlock)
{
    const std::pair<Runs, std::string> cases[] = {
        {{}, ":00000001FF\r\n"},
        {{{0xF000, {0x31, 0x40, 0x00, 0x0A}}}, ":04F000003140000A91\r\n:00000001FF\r\n"},
        {{{0xF003, Counting(17)}, {0x0200, {0xAA}}},
         ":01020000AA53\r\n"
         ":10F00300000102030405060708090A0B0C0D0E0F85\r\n"
         ":01F0130010EC\r\n"
         ":00000001FF\r\n"},
        {{{0x1F000, {0xAA}}, {0xF000, {0xBB}}},
         ":01F00000BB54\r\n"
         ":020000040001F9\r\n"
         ":01F00000AA65\r\n"
         ":00000001FF\r\n"},
        // A block across 0xFFFF is split there, with the new upper address between its parts.
        {{{0xFFFE, {1, 2, 3, 4}}, {0x20000, {5}}},
         ":02FFFE000102FE\r\n"
         ":020000040001F9\r\n"
         ":020000000304F7\r\n"
         ":020000040002F8\r\n"
         ":0100000005FA\r\n"
         ":00000001FF\r\n"},
    };
    for (const auto& [runs, expected] : cases) {
        ScratchFolder dir;
        CIntelHexFile image;
        EXPECT_EQ(WrittenText(image, dir, runs), expected);
    }
}

}  // namespace
}  // namespace vantor
