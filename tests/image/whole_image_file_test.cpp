// The file types read whole by the shared strict readers: S-record, read and written, and ELF,
// only read. The S-record writer's layout row by row, srec_cat as an independent reader and
// writer of what we write and read, the loader's choice of class, and the texts of refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "image/image_loader.h"
#include "image/image_test_support.h"
#include "image/whole_image_file.h"
#include "image_check/image_check.h"
#include "support/elf_writer.h"
#include "support/oracles.h"
#include "vantor_additions.h"

namespace vantor {
namespace {

using test::Flatten;
using test::Memory;
using test::ReadWholeFile;
using test::Runs;
using test::ScratchFolder;
using test::WriteWholeFile;
using test::WrittenText;

#if defined(VANTOR_SREC_CAT) && !defined(_WIN32)
constexpr const char* SrecCat = VANTOR_SREC_CAT;
#else
constexpr const char* SrecCat = "";  // not found when CMake configured the build, or under Wine
#endif

std::vector<uint8_t> Bytes(uint32_t address, uint32_t count)
{
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((address + i) * 13 + ((address + i) >> 8));
    return bytes;
}

Memory MemoryOf(const Runs& runs)
{
    Memory memory;
    for (const auto& [address, bytes] : runs)
        for (size_t i = 0; i < bytes.size(); ++i)
            memory[address + static_cast<uint32_t>(i)] = bytes[i];
    return memory;
}

// The record type of every line of an S-record file: "S0", "S1", ...
std::vector<std::string> RecordTypes(const std::string& text)
{
    std::vector<std::string> types;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        types.push_back(text.substr(at, 2));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return types;
}

struct Layout {
    const char* name;
    Runs runs;
    std::vector<std::string> types;
    const char* text;  // the whole file, where the row gives it
};

void PrintTo(const Layout& row, std::ostream* os)
{
    *os << row.name;
}

// The narrowest address field that holds the highest address, for every record of the file; the
// count and the end record that go with it.
const Layout Layouts[] = {
    {"Empty", {}, {"S0", "S5", "S9"}, "S0030000FC\r\nS5030000FC\r\nS9030000FC\r\n"},
    {"OneByte",
     {{0xF000, {0x31}}},
     {"S0", "S1", "S5", "S9"},
     "S0030000FC\r\nS104F00031DA\r\nS5030001FB\r\nS9030000FC\r\n"},
    {"SeventeenBytesAreTwoRecords", {{0x1100, Bytes(0x1100, 17)}}, {"S0", "S1", "S1", "S5", "S9"}, nullptr},
    {"LastByteAtFFFF", {{0xFFF0, Bytes(0xFFF0, 16)}}, {"S0", "S1", "S5", "S9"}, nullptr},
    {"FirstByteAbove16Bits", {{0x1000, Bytes(0x1000, 2)}, {0x10000, {0xAA}}}, {"S0", "S2", "S2", "S5", "S8"}, nullptr},
    {"LastByteAtFFFFFF",
     {{0xFFFFFF, {0x55}}},
     {"S0", "S2", "S5", "S8"},
     "S0030000FC\r\nS205FFFFFF55A8\r\nS5030001FB\r\nS804000000FB\r\n"},
    {"FirstByteAbove24Bits",
     {{0x1000000, {0x55}}},
     {"S0", "S3", "S5", "S7"},
     "S0030000FC\r\nS3060100000055A3\r\nS5030001FB\r\nS70500000000FA\r\n"},
};

class SRecordLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(SRecordLayout, RecordsFitTheHighestAddress)
{
    const Layout& row = GetParam();
    ScratchFolder dir;
    CSRecordFile file;
    const std::string text = WrittenText(file, dir, row.runs);
    EXPECT_EQ(RecordTypes(text), row.types) << text;
    if (row.text != nullptr) {
        EXPECT_EQ(text, row.text);
    }
    // Every line ends in CR LF, as the other formats' do.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        EXPECT_EQ(text[at - 1], '\r') << "line end at " << at;
}

INSTANTIATE_TEST_SUITE_P(Rows, SRecordLayout, ::testing::ValuesIn(Layouts),
                         [](const auto& row) { return std::string(row.param.name); });

// Runs a command; its standard output, or a failure naming the command and its error output.
::testing::AssertionResult RunCommand(const std::string& command, const std::string& errorPath, std::string& output)
{
    output.clear();
#ifdef _WIN32
    return ::testing::AssertionFailure() << "no srec_cat to run under Wine: " << command << " " << errorPath;
#else
    FILE* pipe = ::popen((command + " 2>" + errorPath).c_str(), "r");
    if (pipe == nullptr)
        return ::testing::AssertionFailure() << "cannot run " << command;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    if (::pclose(pipe) != 0)
        return ::testing::AssertionFailure() << command << " failed: " << ReadWholeFile(errorPath);
    return ::testing::AssertionSuccess();
#endif
}

// What srec_cat reads from an S-record file, as the Intel HEX it writes and our strict reader reads.
::testing::AssertionResult SrecCatReads(const std::string& path, const ScratchFolder& dir, Memory& memory)
{
    std::string hex;
    auto ran = RunCommand(std::string(SrecCat) + " '" + path + "' -Motorola -o - -Intel -address-length=4",
                          dir / "srec.err", hex);
    if (!ran)
        return ran;
    imagecheck::MemoryImage image;
    const imagecheck::ImageParse parse = imagecheck::ParseImageText(hex, VantorFileIntelHex, true, image, UINT32_MAX);
    if (!parse.ok())
        return ::testing::AssertionFailure() << "srec_cat's Intel HEX: " << parse.error;
    memory.clear();
    for (const auto& run : image.Runs())
        for (uint32_t i = 0; i < run.length; ++i)
            memory[run.address + i] = image.At(run.address + i);
    return ::testing::AssertionSuccess();
}

struct OracleImage {
    const char* name;
    Runs runs;
    const char* srecOptions;  // how srec_cat writes the file we read
};

void PrintTo(const OracleImage& row, std::ostream* os)
{
    *os << row.name;
}

const OracleImage OracleImages[] = {
    {"Holes16", {{0xF000, Bytes(0xF000, 40)}, {0xF101, Bytes(0xF101, 7)}, {0xFFE0, Bytes(0xFFE0, 32)}}, ""},
    {"OddStartsAsS2", {{0x0201, Bytes(0x0201, 3)}, {0x2001, Bytes(0x2001, 33)}}, "-address-length=3"},
    {"Beyond16BitsAsS3", {{0xFFF3, Bytes(0xFFF3, 40)}, {0x12345, Bytes(0x12345, 100)}}, "-address-length=4"},
    {"Above24Bits", {{0x1000000, Bytes(0x1000000, 20)}, {0x4400, Bytes(0x4400, 64)}}, ""},
    {"LongRecordsNoHeader", {{0x8000, Bytes(0x8000, 0x600)}}, "-obs=250 -disable=header"},
    {"WithStartAddress", {{0xC000, Bytes(0xC000, 64)}}, "-execution-start-address=0xC000"},
};

class SRecordOracle : public ::testing::TestWithParam<OracleImage> {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "srec_cat runs on Linux only; under Wine its output and exit status do not come back";
#else
        VANTOR_REQUIRE_ORACLE(test::IsExecutable(SrecCat), "srec_cat (Debian package srecord)");
#endif
    }
    ScratchFolder dir;
};

TEST_P(SRecordOracle, SrecCatReadsWhatWeWrite)
{
    CSRecordFile file;
    const std::string path = dir / "written";
    WrittenText(file, dir, GetParam().runs);
    Memory theirs;
    ASSERT_TRUE(SrecCatReads(path, dir, theirs));
    EXPECT_EQ(theirs, MemoryOf(GetParam().runs));
}

TEST_P(SRecordOracle, WeReadWhatSrecCatWrites)
{
    const OracleImage& row = GetParam();
    std::string command = SrecCat;
    for (size_t r = 0; r < row.runs.size(); ++r) {
        const std::string binary = dir / ("run" + std::to_string(r) + ".bin");
        const auto& [address, bytes] = row.runs[r];
        WriteWholeFile(binary, std::string(bytes.begin(), bytes.end()));
        command += " '" + binary + "' -binary -offset " + std::to_string(address);
    }
    const std::string path = dir / "theirs.srec";
    std::string output;
    ASSERT_TRUE(RunCommand(command + " -o '" + path + "' -Motorola " + row.srecOptions, dir / "srec.err", output));
    CSRecordFile file;
    ASSERT_EQ(file.Open(path, 1), 1) << file.ErrorText() << "\n" << ReadWholeFile(path);
    EXPECT_EQ(Flatten(file), MemoryOf(row.runs));
}

INSTANTIATE_TEST_SUITE_P(Rows, SRecordOracle, ::testing::ValuesIn(OracleImages),
                         [](const auto& row) { return std::string(row.param.name); });

// What the library writes, the strict check that vantor and the programs run reads back unchanged.
TEST(SRecordFile, TheStrictCheckReadsWhatTheLibraryWrites)
{
    ScratchFolder dir;
    const Runs runs = {{0x1100, Bytes(0x1100, 33)}, {0x1201, Bytes(0x1201, 5)}, {0xFFE0, Bytes(0xFFE0, 32)}};
    CSRecordFile file;
    WrittenText(file, dir, runs);
    imagecheck::CheckedImage checked;
    ASSERT_EQ(imagecheck::ReadImageFile(dir / "written", VantorFileSRecord, {}, checked), "");
    EXPECT_EQ(checked.format, imagecheck::ImageFormat::SRecord);
    Memory read;
    for (const auto& run : checked.memory.Runs())
        for (uint32_t i = 0; i < run.length; ++i)
            read[run.address + i] = checked.memory.At(run.address + i);
    EXPECT_EQ(read, MemoryOf(runs));
}

TEST(ElfImageFile, ReadsTheLoadableSegmentsAtTheirLoadAddresses)
{
    ScratchFolder dir;
    const std::string path = dir / "fw.elf";
    test::ElfFile elf{{{0xF000, Bytes(0xF000, 40)},
                       {0x1100, {0xAA, 0xBB}, 0x50},          // .bss beyond the file bytes is not written
                       {0x2000, {1, 2, 3}, 0, 4},             // not a loadable segment
                       {0xC000, {0x11, 0x22}, 0, 1, 0x0200},  // loaded at C000, copied to RAM at run time
                       {0xFFFE, {0x00, 0xF0}}},
                      0xF000};
    WriteWholeFile(path, test::WriteElf(elf));
    CElfImageFile file;
    ASSERT_EQ(file.Open(path, 1), 1) << file.ErrorText();
    Runs expected = {
        {0xF000, Bytes(0xF000, 40)}, {0x1100, {0xAA, 0xBB}}, {0xC000, {0x11, 0x22}}, {0xFFFE, {0x00, 0xF0}}};
    EXPECT_EQ(Flatten(file), MemoryOf(expected));
    EXPECT_EQ(file.GetStartAddress(), 0x1100u);  // sorted, as every opened image is
    EXPECT_EQ(file.GetByteCount(), 46u);
}

// A refusal names the format, the file and what the reader found; file errors are the texts of
// the other types; no image survives.
TEST(OpenImageFile, RefusesFurtherTypesWithTheReadersText)
{
    ScratchFolder dir;
    const std::string badSum = dir / "bad.s19";
    WriteWholeFile(badSum, "S0030000FC\nS104F00031DB\nS9030000FC\n");
    const std::string twoValues = dir / "twice.s19";
    WriteWholeFile(twoValues, "S104F00031DA\nS104F00032D9\nS9030000FC\n");
    const std::string coff = dir / "ti.out";
    WriteWholeFile(coff, std::string("\xC2\x00", 2) + std::string(40, '\0'));
    const std::string missing = dir / "missing.s19";
    const std::string folder = dir / "folder";
    std::filesystem::create_directory(folder);
    const struct {
        const char* name;
        std::string path;
        int32_t type;
        int32_t read;
        std::string error;
    } cases[] = {
        {"checksum", badSum, VantorFileSRecord, 1,
         "S-record file " + badSum + ": line 2: checksum DB is wrong, expected DA: \"S104F00031DB\""},
        {"two values", twoValues, VantorFileSRecord, 1,
         "S-record file " + twoValues + ": line 2: address F000 is given 32 here but 31 on line 1"},
        {"not ELF", coff, VantorFileElf, 1, "ELF file " + coff + ": not an ELF file"},
        {"missing", missing, VantorFileSRecord, 1, missing + " was not found."},
        {"missing ELF", missing, VantorFileElf, 1, missing + " was not found."},
        {"a folder", folder, VantorFileElf, 1, "Access to " + folder + " was denied."},
        {"ELF to be written", dir / "out.elf", VantorFileElf, 0,
         "ELF files are only read: " + dir / "out.elf" + " cannot be written; choose TI-TXT, Intel HEX or S-record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(OpenImageFile(c.path, c.type, 1, c.read, error), nullptr);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.elf"));
}

TEST(OpenImageFile, MakesTheFurtherTypesAndAnnouncesTheirByteCount)
{
    ScratchFolder dir;
    const std::string srec = dir / "fw.s19";
    WriteWholeFile(srec, "S0030000FC\r\nS104F00031DA\r\nS5030001FB\r\nS9030000FC\r\n");
    const std::string elf = dir / "fw.elf";
    WriteWholeFile(elf, test::WriteElf(test::ElfFile{{{0xF000, Bytes(0xF000, 0x30)}}}));
    const struct {
        std::string path;
        int32_t type, read;
        bool elf;
        std::string announced;
    } cases[] = {
        {srec, VantorFileSRecord, 1, false, "\nRead 0001 bytes from " + srec},
        {dir / "new.s19", VantorFileSRecord, 0, false, "\nRead 0000 bytes from " + dir / "new.s19"},
        {elf, VantorFileElf, 1, true, "\nRead 0030 bytes from " + elf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error = "untouched";
        std::vector<std::string> announced;
        auto image = OpenImageFile(c.path, c.type, 1, c.read, error,
                                   [&](const std::string& text) { announced.push_back(text); });
        ASSERT_NE(image, nullptr) << error;
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(dynamic_cast<CElfImageFile*>(image.get()) != nullptr, c.elf);
        EXPECT_EQ(dynamic_cast<CSRecordFile*>(image.get()) != nullptr, !c.elf);
        EXPECT_EQ(announced, std::vector<std::string>{c.announced});
        image->Close();
    }
}

}  // namespace
}  // namespace vantor
