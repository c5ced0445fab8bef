// The strict S-record reader: what each record type puts into the image, and every refusal with
// its exact text and the line it names. Records are written out in full where their exact digits
// matter (checksums, lengths); elsewhere Rec builds a correct record, so that a row shows what it
// is about rather than a checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image_check/image_parser.h"
#include "image_check/memory_image.h"
#include "image_check/srecord_parser.h"

namespace {

using vantor::imagecheck::CutShortText;
using vantor::imagecheck::MemoryImage;
using vantor::imagecheck::ParseSRecordText;

using Bytes = std::map<uint32_t, uint8_t>;

// Rows are named by their name field: letters and digits only.
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}

// One record of the given type: its address in the type's width, then data, with count and checksum.
std::string Rec(int type, uint32_t address, const std::vector<uint8_t>& data = {})
{
    static constexpr int Widths[10] = {2, 2, 3, 4, 2, 2, 3, 4, 3, 2};
    std::vector<uint8_t> body;
    for (int i = Widths[type] - 1; i >= 0; --i)
        body.push_back(static_cast<uint8_t>(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    const auto count = static_cast<uint8_t>(body.size() + 1);
    unsigned sum = count;
    std::string text = "S" + std::to_string(type);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", count);
    text += digits;
    for (const uint8_t b : body) {
        sum += b;
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(~sum));
    return text + digits + "\n";
}

Bytes Held(const MemoryImage& image)
{
    Bytes held;
    for (const auto& run : image.Runs())
        for (uint32_t i = 0; i < run.length; ++i)
            held[run.address + i] = image.At(run.address + i);
    return held;
}

struct Accepted {
    const char* name;
    std::string text;
    uint32_t limit;
    Bytes bytes;
    std::optional<uint32_t> start;
};

void PrintTo(const Accepted& row, std::ostream* out)
{
    *out << row.name;
}

class SRecordAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(SRecordAccepts, TheBytesAtTheirAddresses)
{
    const Accepted& row = GetParam();
    MemoryImage image;
    const auto parse = ParseSRecordText(row.text, false, image, row.limit);
    ASSERT_TRUE(parse.ok()) << parse.error;
    EXPECT_TRUE(parse.warnings.empty());
    EXPECT_EQ(Held(image), row.bytes);
    EXPECT_EQ(parse.startAddress, row.start);
}

const uint32_t Rom = vantor::imagecheck::RomLoaderAddressLimit;

const Accepted AcceptedFiles[] = {
    // Checked against srec_cat: the header "HDR", two bytes at 1100, a count of one, start 1100.
    {"HeaderDataCountEnd",
     "S00600004844521B\nS1051100AABB84\nS5030001FB\nS9031100EB\n",
     Rom,
     {{0x1100, 0xAA}, {0x1101, 0xBB}},
     0x1100},
    {"LowerCaseDigits", "S1051100aabb84\nS9031100eb\n", Rom, {{0x1100, 0xAA}, {0x1101, 0xBB}}, 0x1100},
    {"CrLf", "S00600004844521B\r\nS1051100AABB84\r\nS9031100EB\r\n", Rom, {{0x1100, 0xAA}, {0x1101, 0xBB}}, 0x1100},
    {"NoLineEndAfterTheLast", "S1051100AABB84\nS9031100EB", Rom, {{0x1100, 0xAA}, {0x1101, 0xBB}}, 0x1100},
    {"BlankLinesAndTrailingBlanks",
     "\nS1051100AABB84  \t\n\nS9031100EB\n\n \n",
     Rom,
     {{0x1100, 0xAA}, {0x1101, 0xBB}},
     0x1100},
    {"CtrlZAtTheEnd", "S1051100AABB84\nS9031100EB\n\x1a", Rom, {{0x1100, 0xAA}, {0x1101, 0xBB}}, 0x1100},
    {"OddAddressesAndHoles",
     Rec(1, 0xF001, {1, 2, 3}) + Rec(1, 0xF101, {4}) + Rec(1, 0xFFFF, {5}) + Rec(9, 0xF001),
     Rom,
     {{0xF001, 1}, {0xF002, 2}, {0xF003, 3}, {0xF101, 4}, {0xFFFF, 5}},
     0xF001},
    {"RecordWithoutData", Rec(1, 0x1000, {7}) + Rec(1, 0x2000) + Rec(9, 0), Rom, {{0x1000, 7}}, 0},
    {"SameValueTwice",
     Rec(1, 0x1000, {1, 2}) + Rec(1, 0x1001, {2, 3}) + Rec(9, 0),
     Rom,
     {{0x1000, 1}, {0x1001, 2}, {0x1002, 3}},
     0},
    {"S2With24BitLimit",
     Rec(2, 0x012345, {0xA5, 0x5A}) + Rec(8, 0x012345),
     0x1000000,
     {{0x12345, 0xA5}, {0x12346, 0x5A}},
     0x12345},
    {"S3With32BitLimit",
     Rec(3, 0x80000000, {0x11}) + Rec(3, 0xFFFFFFFD, {0x22, 0x33}) + Rec(7, 0xFFFFFFFE),
     0xFFFFFFFF,
     {{0x80000000, 0x11}, {0xFFFFFFFD, 0x22}, {0xFFFFFFFE, 0x33}},
     0xFFFFFFFE},
    // An S1 record runs on past FFFF into 10000, as other tools read it, not back to 0000.
    {"S1RunsOnPastFfff", Rec(1, 0xFFFE, {1, 2, 3}) + Rec(9, 0), 0x20000, {{0xFFFE, 1}, {0xFFFF, 2}, {0x10000, 3}}, 0},
    {"MixedWidths",
     Rec(1, 0x1000, {1}) + Rec(2, 0x1001, {2}) + Rec(3, 0x1002, {3}) + Rec(9, 0),
     Rom,
     {{0x1000, 1}, {0x1001, 2}, {0x1002, 3}},
     0},
    {"S6CountAndS7End",
     Rec(3, 0x1000, {1}) + Rec(3, 0x1001, {2}) + Rec(6, 2) + Rec(7, 0x1000),
     Rom,
     {{0x1000, 1}, {0x1001, 2}},
     0x1000},
    {"CountMidFileCountsRecordsBeforeIt",
     Rec(1, 0x1000, {1}) + Rec(5, 1) + Rec(1, 0x1001, {2}) + Rec(5, 2) + Rec(9, 0),
     Rom,
     {{0x1000, 1}, {0x1001, 2}},
     0},
    // srec_cat's own output for an image without a start address: no end record, the count last.
    {"EndsInTheCountAsSrecCatWrites",
     "S0220000687474703A2F2F737265636F72642E736F75726365666F7267652E6E65742F1D\nS1050000414277\nS5030001FB\n",
     Rom,
     {{0x0000, 0x41}, {0x0001, 0x42}},
     std::nullopt},
    {"FullRecord", Rec(1, 0x2000, std::vector<uint8_t>(252, 0x5A)) + Rec(9, 0), Rom,
     [] {
         Bytes b;
         for (uint32_t i = 0; i < 252; ++i)
             b[0x2000 + i] = 0x5A;
         return b;
     }(),
     0},
};

INSTANTIATE_TEST_SUITE_P(Files, SRecordAccepts, ::testing::ValuesIn(AcceptedFiles), RowName<Accepted>);

struct Refused {
    const char* name;
    std::string text;
    std::string refusal;  // the whole text
    uint32_t limit = Rom;
};

void PrintTo(const Refused& row, std::ostream* out)
{
    *out << row.name;
}

class SRecordRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(SRecordRefuses, WithTheExactText)
{
    const Refused& row = GetParam();
    MemoryImage image;
    EXPECT_EQ(ParseSRecordText(row.text, false, image, row.limit).error, row.refusal);
    // Even when a file cut short would be allowed: none of these is only cut short.
    MemoryImage again;
    EXPECT_EQ(ParseSRecordText(row.text, true, again, row.limit).error, row.refusal);
}

const std::string End = "S9030000FC\n";

const Refused RefusedFiles[] = {
    {"Empty", "", "holds no data bytes"},
    {"HeaderAndEndOnly", "S00600004844521B\n" + End, "holds no data bytes"},
    {"BadChecksum", "S1051100AABB85\n" + End, "line 1: checksum 85 is wrong, expected 84: \"S1051100AABB85\""},
    {"CountTooHigh", "S1061100AABB84\n" + End,
     "line 1: record length does not match its byte count: \"S1061100AABB84\""},
    {"CountTooLow", "S1041100AABB84\n" + End,
     "line 1: record length does not match its byte count: \"S1041100AABB84\""},
    {"OddDigitCount", "S1051100AABB8\n" + End, "line 1: a record has an even number of hex digits: \"S1051100AABB8\""},
    {"NotHex", "S1051100AXBB84\n" + End, "line 1: a record holds hex digits only: \"S1051100AXBB84\""},
    {"SignInDigits", "S1051100+ABB84\n" + End, "line 1: a record holds hex digits only: \"S1051100+ABB84\""},
    {"OnlyS", "S\n" + End, "line 1: expected a record type digit after the S: \"S\""},
    {"TypeLetter", "SA051100AABB84\n" + End, "line 1: expected a record type digit after the S: \"SA051100AABB84\""},
    {"NoCount", "S1\n" + End, "line 1: record length does not match its byte count: \"S1\""},
    {"ShortForItsAddress", "S10211EC\n" + End, "line 1: record too short for its 2-byte address: \"S10211EC\""},
    {"S3ShortForItsAddress", "S304000000FB\n" + End,
     "line 1: record too short for its 4-byte address: \"S304000000FB\""},
    {"S4Reserved", Rec(1, 0x1000, {1}) + Rec(4, 0) + End,
     "line 2: record type S4 is reserved and has no meaning: \"S4030000FC\""},
    {"CountWrong", Rec(1, 0x1000, {1}) + Rec(1, 0x1001, {2}) + "S5030001FB\n" + End,
     "line 3: the record count says 1 data records, but 2 stand before it: \"S5030001FB\""},
    {"S6CountWrong", Rec(1, 0x1000, {1}) + Rec(6, 0) + End,
     "line 2: the record count says 0 data records, but 1 stand before it: \"S604000000FB\""},
    {"CountWithData", Rec(1, 0x1000, {1}) + Rec(5, 1, {0}) + End,
     "line 2: a record count carries no data, only the count: \"S504000100FA\""},
    {"EndWithData", Rec(1, 0x1000, {1}) + Rec(9, 0, {0}),
     "line 2: an end record carries no data, only the start address: \"S904000000FB\""},
    {"HeaderAfterData", Rec(1, 0x1000, {1}) + "S00600004844521B\n" + End,
     "line 2: a header record (S0) after other records: \"S00600004844521B\""},
    {"TwoHeaders", "S00600004844521B\nS00600004844521B\n" + Rec(1, 0x1000, {1}) + End,
     "line 2: a header record (S0) after other records: \"S00600004844521B\""},
    {"DataAfterEnd", Rec(1, 0x1000, {1}) + End + Rec(1, 0x1001, {2}),
     "line 3: more after the end record (S7, S8 or S9): \"S104100102E8\""},
    {"TwoEnds", Rec(1, 0x1000, {1}) + End + End, "line 3: more after the end record (S7, S8 or S9): \"S9030000FC\""},
    {"TextAfterEnd", Rec(1, 0x1000, {1}) + End + "garbage\n",
     "line 3: more after the end record (S7, S8 or S9): \"garbage\""},
    {"LowerCaseS", "s10410000AEB\n" + End,
     "line 1: a record starts with a capital S; other tools skip this line: "
     "\"s10410000AEB\""},
    {"Indented", " S10410000AEB\n" + End,
     "line 1: a record must start in the first column; other tools skip this "
     "line: \" S10410000AEB\""},
    {"IntelHex", ":0100000001FE\n",
     "line 1: not an S-record; the file looks like Intel HEX (--format hex): "
     "\":0100000001FE\""},
    {"TiTxt", "@1100\n31 40\nq\n", "line 1: not an S-record; the file looks like TI-TXT (--format txt): \"@1100\""},
    {"Comment", "# made by hand\n" + Rec(1, 0x1000, {1}) + End,
     "line 1: expected an S-record starting with 'S': \"# made by hand\""},
    {"TwoValuesForOneAddress", Rec(1, 0x1000, {1, 2}) + Rec(1, 0x2000, {3}) + Rec(1, 0x1001, {9}) + End,
     "line 3: address 1001 is given 09 here but 02 on line 1"},
    {"AboveTheRomLoader", Rec(1, 0xFFFF, {1, 2}) + End,
     "line 1: data at 10000 lies above FFFF, beyond the bootloader's reach"},
    {"S2AboveTheRomLoader", Rec(2, 0x010000, {1}) + Rec(8, 0),
     "line 1: data at 10000 lies above FFFF, beyond the bootloader's reach"},
    {"S3AboveA24BitLimit", Rec(3, 0x01000000, {1}) + Rec(7, 0),
     "line 1: data at 1000000 lies above FFFFFF, beyond the bootloader's reach", 0x1000000},
    {"AtTheTopOf32Bits", Rec(3, 0xFFFFFFFF, {1, 2}) + Rec(7, 0),
     "line 1: data at FFFFFFFF lies above FFFFFFFE, beyond the bootloader's reach", 0xFFFFFFFF},
    {"LoneCr", Rec(1, 0x1000, {1}) + "S9030000FC\rS9030000FC\n",
     "line 2: a carriage return without a line feed: other tools read such a file as one line"},
    {"CrAtTheVeryEnd", Rec(1, 0x1000, {1}) + "S9030000FC\r",
     "line 2: a carriage return without a line feed at the end of the file"},
    {"TextAfterCtrlZ", Rec(1, 0x1000, {1}) + "\x1a" + End,
     "line 2: text after the end-of-file mark Ctrl-Z, where other tools stop reading"},
    {"NulByte", Rec(1, 0x1000, {1}) + std::string("S9030000FC\0\n", 12),
     "line 2: unexpected byte 0x00, this does not look like a text file: \"S9030000FC\\x00\""},
};

INSTANTIATE_TEST_SUITE_P(Files, SRecordRefuses, ::testing::ValuesIn(RefusedFiles), RowName<Refused>);

struct CutShort {
    const char* name;
    std::string text;
};

void PrintTo(const CutShort& row, std::ostream* out)
{
    *out << row.name;
}

class SRecordCutShort : public ::testing::TestWithParam<CutShort> {};

TEST_P(SRecordCutShort, RefusedUnlessAllowedThenAcceptedWithAWarning)
{
    const std::string missing =
        std::string("no end record (S7, S8 or S9) or record count (S5, S6) at the end: ") + CutShortText;
    MemoryImage refused;
    const auto strict = ParseSRecordText(GetParam().text, false, refused);
    EXPECT_EQ(strict.error, missing);
    EXPECT_TRUE(strict.error.ends_with(CutShortText));

    MemoryImage image;
    const auto lenient = ParseSRecordText(GetParam().text, true, image);
    ASSERT_TRUE(lenient.ok()) << lenient.error;
    EXPECT_EQ(lenient.warnings, std::vector<std::string>{missing + "; accepted as asked"});
    EXPECT_EQ(Held(image), (Bytes{{0x1000, 1}, {0x1001, 2}}));
    EXPECT_FALSE(lenient.startAddress.has_value());
}

const CutShort CutFiles[] = {
    {"AfterData", Rec(1, 0x1000, {1, 2})},
    {"AfterDataWithoutLineEnd", Rec(1, 0x1000, {1}) + Rec(1, 0x1001, {2}).substr(0, 12)},
    {"DataAfterTheCount", Rec(1, 0x1000, {1}) + Rec(5, 1) + Rec(1, 0x1001, {2})},
    {"HeaderFirst", "S00600004844521B\n" + Rec(1, 0x1000, {1, 2})},
};

INSTANTIATE_TEST_SUITE_P(Files, SRecordCutShort, ::testing::ValuesIn(CutFiles), RowName<CutShort>);

// A conflict names the lines of both values, also across record types and blank lines.
TEST(SRecordLines, EachByteKeepsTheLineItCameFrom)
{
    MemoryImage image;
    const std::string text = "S00600004844521B\n\n" + Rec(1, 0x1000, {1}) + "\r\n" + Rec(3, 0x1001, {2}) + End;
    ASSERT_TRUE(ParseSRecordText(text, false, image).ok());
    EXPECT_EQ(image.LineOf(0x1000), 3u);
    EXPECT_EQ(image.LineOf(0x1001), 5u);
}

}  // namespace
