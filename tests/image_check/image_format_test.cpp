// Which reader a file goes to when the user names no format, and the raw binary's reader.
#include <gtest/gtest.h>

#include <string>

#include "image_check/binary_reader.h"
#include "image_check/image_format.h"

namespace {

using vantor::imagecheck::ChooseFormat;
using vantor::imagecheck::ImageFormat;

struct ChoiceRow {
    const char* name;
    std::string content;
    const char* path;
    ImageFormat expected;  // where refusal is empty
    const char* refusal;   // empty: chosen
};

class FormatChoice : public testing::TestWithParam<ChoiceRow> {};

TEST_P(FormatChoice, FollowsTheContentAndSaysWhereTheNameDisagrees)
{
    const ChoiceRow& row = GetParam();
    ImageFormat chosen = ImageFormat::Binary;
    EXPECT_EQ(ChooseFormat(row.content, row.path, chosen), row.refusal);
    if (std::string(row.refusal).empty()) {
        EXPECT_EQ(chosen, row.expected);
    }
}

const std::string Elf32 = std::string("\x7F"
                                      "ELF\x01\x01\x01",
                                      7);
const std::string Coff = std::string("\xC2\x00\x05\x00", 4) + std::string(18, '\0');

INSTANTIATE_TEST_SUITE_P(
    Rows, FormatChoice,
    testing::Values(
        ChoiceRow{"TiTxtByContent", "@1100\n31 40\nq\n", "fw.txt", ImageFormat::TiTxt, ""},
        ChoiceRow{"TiTxtWithoutExtension", "\r\n  @1100\n31 40\nq\n", "firmware", ImageFormat::TiTxt, ""},
        ChoiceRow{"IntelHexAsA43", ":00000001FF\n", "fw.a43", ImageFormat::IntelHex, ""},
        ChoiceRow{"SRecordUnderAnyName", "S00600004844521B\n", "fw.mot", ImageFormat::SRecord, ""},
        ChoiceRow{"ElfAsOut", Elf32, "fw.out", ImageFormat::Elf, ""},
        ChoiceRow{"ElfUnderAToolchainsName", Elf32, "fw.z1", ImageFormat::Elf, ""},
        ChoiceRow{"DamagedTextGoesToItsNamesReader", "31 40\n", "fw.txt", ImageFormat::TiTxt, ""},
        ChoiceRow{"ContentAgainstName", "@1100\n31 40\nq\n", "fw.hex", ImageFormat::TiTxt,
                  "the content reads as TI-TXT but the extension .hex stands for Intel HEX: name the format with "
                  "--format"},
        ChoiceRow{"ElfNamedSRecord", Elf32, "fw.s19", ImageFormat::Elf,
                  "the content reads as ELF but the extension .s19 stands for S-record: name the format with "
                  "--format"},
        ChoiceRow{"TiCoff", Coff, "fw.out", ImageFormat::Elf, "TI COFF, not supported: convert it with TI's hex tool"},
        ChoiceRow{"NothingTells", "31 40\n", "fw.dat", ImageFormat::TiTxt,
                  "cannot tell the format: name it with --format (txt, hex, srec, elf, or bin with --base)"},
        ChoiceRow{"BinaryIsNeverGuessed", "@1100\n", "fw.bin", ImageFormat::TiTxt,
                  "the content reads as TI-TXT but the extension .bin stands for raw binary: name the format with "
                  "--format"},
        ChoiceRow{"RawBytesNamedBin", "\x01\x02", "fw.bin", ImageFormat::TiTxt,
                  "cannot tell the format: name it with --format (txt, hex, srec, elf, or bin with --base)"},
        ChoiceRow{"DotInTheFolderOnly", "31 40\n", "build.txt/firmware", ImageFormat::TiTxt,
                  "cannot tell the format: name it with --format (txt, hex, srec, elf, or bin with --base)"}),
    [](const testing::TestParamInfo<ChoiceRow>& row) { return std::string(row.param.name); });

TEST(BinaryImage, PutsTheBytesFromTheBaseAndRefusesWhatLiesBeyondTheReach)
{
    using vantor::imagecheck::MemoryImage;
    using vantor::imagecheck::ParseBinaryImage;
    MemoryImage image;
    ASSERT_TRUE(ParseBinaryImage(std::string("\x31\x40\xFF", 3), 0xFFFD, image).ok());
    EXPECT_EQ(image.ByteCount(), 3u);
    EXPECT_EQ(image.At(0xFFFD), 0x31);
    EXPECT_EQ(image.At(0xFFFF), 0xFF);
    EXPECT_TRUE(image.Has(0xFFFF));

    MemoryImage beyond;
    EXPECT_EQ(ParseBinaryImage(std::string("\x31\x40", 2), 0xFFFF, beyond).error,
              "data at 10000 lies above FFFF, beyond the bootloader's reach (the file's 2 bytes from FFFF)");
    MemoryImage wide;
    EXPECT_TRUE(ParseBinaryImage(std::string("\x31\x40", 2), 0xFFFF, wide, 0x100000).ok());
    EXPECT_EQ(wide.At(0x10000), 0x40);

    MemoryImage empty;
    EXPECT_EQ(ParseBinaryImage("", 0x1100, empty).error, "the file is empty: nothing to program");
}

}  // namespace
