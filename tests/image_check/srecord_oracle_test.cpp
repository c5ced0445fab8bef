// The strict S-record reader against srec_cat, an independent reader of the format: for files
// srec_cat writes (each address width, block size, with and without header, count and start
// address) and for odd files written by hand, the bytes it reads are the bytes we read, address
// for address, and the start address it sees is ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image_check/image_parser.h"
#include "image_check/memory_image.h"
#include "image_check/srecord_parser.h"
#include "support/oracles.h"
#include "support/scratch_folder.h"

namespace {

using vantor::imagecheck::CutShortText;
using vantor::imagecheck::MemoryImage;
using vantor::imagecheck::ParseSRecordText;
using vantor::test::ScratchFolder;

#if defined(VANTOR_SREC_CAT) && !defined(_WIN32)
constexpr const char* SrecCat = VANTOR_SREC_CAT;
#else
constexpr const char* SrecCat = "";  // not found when CMake configured the build, or under Wine
#endif

using Bytes = std::map<uint32_t, uint8_t>;

// Rows are named by their name field: letters and digits only.
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}

std::string ReadAll(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

void WriteAll(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Runs a shell command; its standard output, or a failure naming the command and its errors.
::testing::AssertionResult RunCommand(const std::string& command, const ScratchFolder& dir, std::string& output)
{
    output.clear();
    const std::string errors = dir / "errors";
    FILE* pipe = ::popen((command + " 2>" + errors).c_str(), "r");
    if (pipe == nullptr)
        return ::testing::AssertionFailure() << "cannot run " << command;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    if (::pclose(pipe) != 0)
        return ::testing::AssertionFailure() << command << " failed: " << ReadAll(errors);
    return ::testing::AssertionSuccess();
}

// What srec_cat reads from an S-record file: its bytes and start address, as it writes them back
// in S3 data records and an S7 end record (which it writes only when the file has a start).
struct SrecView {
    Bytes bytes;
    std::optional<uint32_t> start;
};

::testing::AssertionResult SrecRead(const std::string& path, const ScratchFolder& dir, SrecView& view)
{
    std::string srec;
    auto ran = RunCommand(std::string(SrecCat) + " " + path +
                              " -Motorola -disable-sequence-warning -o - -Motorola -address-length=4",
                          dir, srec);
    if (!ran)
        return ran;
    view = {};
    for (size_t start = 0; start < srec.size();) {
        const size_t end = std::min(srec.find('\n', start), srec.size());
        const std::string line = srec.substr(start, end - start);
        start = end + 1;
        if (line.rfind("S7", 0) == 0)
            view.start = static_cast<uint32_t>(std::stoul(line.substr(4, 8), nullptr, 16));
        if (line.rfind("S3", 0) != 0)
            continue;
        const auto count = static_cast<uint32_t>(std::stoul(line.substr(2, 2), nullptr, 16));
        const auto address = static_cast<uint32_t>(std::stoul(line.substr(4, 8), nullptr, 16));
        for (uint32_t i = 0; i + 5 < count; ++i)
            view.bytes[address + i] = static_cast<uint8_t>(std::stoul(line.substr(12 + 2 * i, 2), nullptr, 16));
    }
    return ::testing::AssertionSuccess();
}

uint8_t ValueAt(uint32_t address)
{
    return static_cast<uint8_t>(address * 7 + (address >> 8) * 3 + 0x5A);
}

struct Generated {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // address, length
    const char* options;                              // srec_cat's output options
    bool whole = true;  // false: srec_cat writes neither end record nor count, and we call it cut short
};

void PrintTo(const Generated& row, std::ostream* out)
{
    *out << row.name;
}

const Generated GeneratedFiles[] = {
    {"S1Plain", {{0x1100, 300}}, "-Motorola"},
    {"S1OddHoles", {{0xF001, 33}, {0xF101, 1}, {0xFFE1, 31}}, "-Motorola -disable=header"},
    {"S1WithStart", {{0xC000, 64}}, "-Motorola -execution-start-address=0xC000"},
    {"S1ShortBlocks", {{0x2001, 40}}, "-Motorola -output-block-size=3 -disable=data-count", false},
    {"S1LongBlocks", {{0x2000, 1000}}, "-Motorola -output-block-size=250"},
    {"S2AboveFfff", {{0xFFF0, 0x30}, {0x12345, 100}}, "-Motorola -address-length=3"},
    {"S2WithStart", {{0x10000, 16}}, "-Motorola -address-length=3 -execution-start-address=0x10000"},
    {"S3Far", {{0x80000001, 17}, {0x0000FF00, 0x200}}, "-Motorola -address-length=4"},
    {"S3WithStart", {{0x1000, 8}}, "-Motorola -address-length=4 -execution-start-address=0x12345678"},
    {"S3NoHeaderNoCount", {{0x1000, 8}}, "-Motorola -address-length=4 -disable=header -disable=data-count", false},
};

class SrecCatOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "srec_cat runs on Linux only; under Wine its output and exit status do not come back";
#else
        VANTOR_REQUIRE_ORACLE(vantor::test::IsExecutable(SrecCat), "srec_cat (Debian package srecord)");
#endif
    }

    // Ours and srec_cat's reading of the file must agree. A file that does not say it is whole is
    // refused as cut short, and read as asked.
    void ExpectSameReading(const std::string& path, const Bytes* expected = nullptr, bool whole = true)
    {
        SrecView theirs;
        ASSERT_TRUE(SrecRead(path, dir, theirs));
        MemoryImage image;
        const std::string text = ReadAll(path);
        if (!whole) {
            MemoryImage refused;
            EXPECT_TRUE(ParseSRecordText(text, false, refused, 0xFFFFFFFF).error.ends_with(CutShortText));
        }
        const auto parse = ParseSRecordText(text, !whole, image, 0xFFFFFFFF);
        ASSERT_TRUE(parse.ok()) << parse.error << "\n" << text;
        Bytes ours;
        for (const auto& run : image.Runs())
            for (uint32_t i = 0; i < run.length; ++i)
                ours[run.address + i] = image.At(run.address + i);
        EXPECT_EQ(ours, theirs.bytes) << text;
        if (expected != nullptr) {
            EXPECT_EQ(ours, *expected);
        }
        // srec_cat takes an S9 0000 as no start address; ours reports the record as it stands.
        if (theirs.start) {
            EXPECT_EQ(parse.startAddress, theirs.start) << text;
        }
    }

    ScratchFolder dir{"vantor-srec-oracle"};
};

class SrecCatWrites : public SrecCatOracle, public ::testing::WithParamInterface<Generated> {};

TEST_P(SrecCatWrites, WeReadItsBytes)
{
    const Generated& row = GetParam();
    std::string command = SrecCat;
    Bytes expected;
    for (size_t r = 0; r < row.runs.size(); ++r) {
        const auto [address, length] = row.runs[r];
        std::string bytes;
        for (uint32_t i = 0; i < length; ++i) {
            bytes.push_back(static_cast<char>(ValueAt(address + i)));
            expected[address + i] = ValueAt(address + i);
        }
        const std::string binary = dir / ("run" + std::to_string(r) + ".bin");
        WriteAll(binary, bytes);
        command += " " + binary + " -binary -offset " + std::to_string(address);
    }
    const std::string path = dir / "theirs.srec";
    std::string output;
    ASSERT_TRUE(RunCommand(command + " -o " + path + " " + row.options, dir, output));
    ExpectSameReading(path, &expected, row.whole);
}

INSTANTIATE_TEST_SUITE_P(Files, SrecCatWrites, ::testing::ValuesIn(GeneratedFiles), RowName<Generated>);

struct Odd {
    const char* name;
    std::string text;
};

void PrintTo(const Odd& row, std::ostream* out)
{
    *out << row.name;
}

// Files no srec_cat writes but people and other tools do; each one we accept.
const Odd OddFiles[] = {
    {"LowerCaseDigits", "S1051100aabb84\nS9031100eb\n"},
    {"CrLfAndBlankLines", "S00600004844521B\r\n\r\nS1051100AABB84\r\n\r\nS9031100EB\r\n"},
    {"NoHeader", "S1051100AABB84\nS9031100EB\n"},
    {"S1RunsPastFfff", "S107FFFE01020304F1\nS9030000FC\n"},
    {"MixedWidthsAndOrder", "S207010000010203F1\nS1051000AABB85\nS3080000200011223371\nS9030000FC\n"},
    {"CountMidFile", "S1051000AABB85\nS5030001FB\nS1041100CC1E\nS5030002FA\nS9030000FC\n"},
    {"RepeatedSameBytes", "S1051000AABB85\nS1051000AABB85\nS9030000FC\n"},
    {"EmptyDataRecord", "S1031000EC\nS1041000AA41\nS9030000FC\n"},
    {"S8End", "S2060100001234B2\nS804010000FA\n"},
    {"S7End", "S30700001000DEAD5D\nS70500001000EA\n"},
};

class SrecCatReads : public SrecCatOracle, public ::testing::WithParamInterface<Odd> {};

TEST_P(SrecCatReads, TheBytesWeRead)
{
    const std::string path = dir / "odd.srec";
    WriteAll(path, GetParam().text);
    ExpectSameReading(path);
}

INSTANTIATE_TEST_SUITE_P(Files, SrecCatReads, ::testing::ValuesIn(OddFiles), RowName<Odd>);

}  // namespace
