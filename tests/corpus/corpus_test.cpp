// The shared corpus, row by row of its SOURCES.tsv: each real firmware file read by the strict
// check (vantor's and the programs') and by the library's file operation of its type, compared
// with what the outside readers read from it: the table's ranges and byte count, and the bytes
// themselves as srec_cat (TI-TXT, Intel HEX) or objcopy (ELF) read them here. A file the table
// calls unreadable we refuse, naming the line it names; TI COFF we refuse by name. Each readable
// file also goes through the S-record type both ways: as srec_cat or objcopy write it for the
// library to read, and as the library writes it for srec_cat to read. At the end, a table per
// format: files, read with the same bytes, refused as the table says, mismatches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "image/image_loader.h"
#include "image/image_test_support.h"
#include "image/whole_image_file.h"
#include "image_check/display_text.h"
#include "image_check/image_check.h"
#include "support/oracles.h"
#include "support/scratch_folder.h"
#include "support/shared_corpus.h"
#include "vantor_additions.h"

namespace vantor::test {
// Rows print as their file, not as bytes.
void PrintTo(const CorpusRow& row, std::ostream* os)
{
    *os << (row.file.empty() ? "no corpus" : row.file);
}
}  // namespace vantor::test

namespace vantor {
namespace {

using imagecheck::ImageFormat;
using imagecheck::MemoryImage;

constexpr uint32_t NoLimit = std::numeric_limits<uint32_t>::max();

#if defined(VANTOR_SREC_CAT) && !defined(_WIN32)
constexpr const char* SrecCat = VANTOR_SREC_CAT;
#else
constexpr const char* SrecCat = "";
#endif

// The rows, read once when the tests are listed; one placeholder row when there is no corpus,
// which says so in the test output.
std::vector<test::CorpusRow> Rows()
{
    const std::filesystem::path corpus = test::SharedCorpus(VANTOR_SOURCE_DIR);
    if (corpus.empty())
        return {test::CorpusRow{}};
    return test::CorpusRows(corpus);
}

std::string RowName(const ::testing::TestParamInfo<test::CorpusRow>& info)
{
    if (info.param.file.empty())
        return "CorpusMissing";
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// "1100-6E3F,FFE0-FFFF", as the table gives an image's stretches.
std::string RangesOf(const MemoryImage& image)
{
    std::string text;
    for (const MemoryImage::Run& run : image.Runs())
        text += (text.empty() ? "" : ",") + imagecheck::Hex4(run.address) + "-" +
                imagecheck::Hex4(run.address + run.length - 1);
    return text;
}

using Bytes = std::map<uint32_t, uint8_t>;

Bytes BytesOf(const MemoryImage& image)
{
    Bytes bytes;
    for (const MemoryImage::Run& run : image.Runs())
        for (uint32_t i = 0; i < run.length; ++i)
            bytes[run.address + i] = image.At(run.address + i);
    return bytes;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Succeeds(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// What an outside program wrote as Intel HEX, read by the strict reader without an address limit.
std::optional<Bytes> IntelHexBytes(const std::string& path)
{
    MemoryImage image;
    const imagecheck::ImageParse parse =
        imagecheck::ParseImageText(ReadAll(path), VantorFileIntelHex, true, image, NoLimit);
    EXPECT_TRUE(parse.ok()) << path << ": " << parse.error;
    if (!parse.ok())
        return std::nullopt;
    return BytesOf(image);
}

bool ObjcopyReadsMsp430()
{
    return Succeeds("objcopy --help | grep -q elf32-little");
}

int32_t FileTypeOf(ImageFormat format)
{
    switch (format) {
    case ImageFormat::TiTxt: return VantorFileTiTxt;
    case ImageFormat::IntelHex: return VantorFileIntelHex;
    case ImageFormat::SRecord: return VantorFileSRecord;
    case ImageFormat::Elf: return VantorFileElf;
    case ImageFormat::Binary: break;
    }
    return 0;
}

// The tally printed after the last row.
struct Tally {
    int files = 0;
    int same = 0;
    int refused = 0;
    int mismatches = 0;
};
std::map<std::string, Tally>& Tallies()
{
    static std::map<std::string, Tally> tallies;
    return tallies;
}

class TallyPrinter : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (Tallies().empty())
            return;
        std::printf("\nshared corpus, per format:\n%-10s %6s %16s %8s %11s\n", "format", "files", "read same bytes",
                    "refused", "mismatches");
        for (const auto& [format, tally] : Tallies())
            std::printf("%-10s %6d %16d %8d %11d\n", format.c_str(), tally.files, tally.same, tally.refused,
                        tally.mismatches);
    }
};
const auto* const printer = ::testing::AddGlobalTestEnvironment(new TallyPrinter);

class Corpus : public ::testing::TestWithParam<test::CorpusRow> {
protected:
    void SetUp() override
    {
        if (GetParam().file.empty())
            GTEST_SKIP() << "the shared corpus (../shared/corpus beside the source tree) is not there: "
                            "no real firmware file was read";
        VANTOR_REQUIRE_ORACLE(test::IsExecutable(SrecCat), "srec_cat (Debian package srecord)");
        VANTOR_REQUIRE_ORACLE(ObjcopyReadsMsp430(), "objcopy (Debian's binutils-multiarch)");
        path_ = (test::SharedCorpus(VANTOR_SOURCE_DIR) / "files" / GetParam().file).string();
    }

    void TearDown() override
    {
        if (GetParam().file.empty() || IsSkipped())
            return;
        Tally& tally = Tallies()[GetParam().format];
        ++tally.files;
        if (HasFailure())
            ++tally.mismatches;
        else if (refused_)
            ++tally.refused;
        else
            ++tally.same;
    }

    void ReadsAsTheOutsideReadersDid(ImageFormat format);
    void IsRefusedWhereTheTableSays(ImageFormat format, const std::string& reason);
    void GoesThroughSRecordBothWays(const MemoryImage& image, ImageFormat format);

    std::string path_;
    bool refused_ = false;
    test::ScratchFolder scratch_{"vantor-corpus"};
};

void Corpus::ReadsAsTheOutsideReadersDid(ImageFormat format)
{
    const test::CorpusRow& row = GetParam();
    imagecheck::CheckOptions anywhere;
    anywhere.addressLimit = NoLimit;
    imagecheck::CheckedImage checked;
    ASSERT_EQ(imagecheck::ReadImage(path_, format, anywhere, checked), "");
    EXPECT_EQ(RangesOf(checked.memory), row.ranges);
    EXPECT_EQ(checked.memory.ByteCount(), row.bytes);

    // The outside reader again, byte for byte.
    const std::string hex = scratch_ / "theirs.hex";
    const std::string command = format == ImageFormat::Elf
                                    ? "objcopy -I elf32-little -O ihex '" + path_ + "' '" + hex + "'"
                                    : std::string(SrecCat) + " '" + path_ + "' " +
                                          (format == ImageFormat::TiTxt ? "-Texas_Instruments_TeXT" : "-Intel") +
                                          " -o '" + hex + "' -Intel -address-length=4";
    ASSERT_TRUE(Succeeds(command)) << command;
    const std::optional<Bytes> theirs = IntelHexBytes(hex);
    ASSERT_TRUE(theirs.has_value());
    const Bytes ours = BytesOf(checked.memory);
    EXPECT_TRUE(ours == *theirs) << "we read " << RangesOf(checked.memory) << ", " << command << " differs";

    // Within the ROM loader's reach, the check that runs before a board is touched lets it
    // through; beyond it (the outside simulator's "out of range"), it refuses the file.
    imagecheck::CheckedImage strict;
    const std::string refusal = imagecheck::ReadImage(path_, format, {}, strict);
    const bool beyond = !ours.empty() && ours.rbegin()->first > 0xFFFF;
    if (beyond) {
        EXPECT_NE(refusal.find("lies above FFFF, beyond the bootloader's reach"), std::string::npos) << refusal;
    } else {
        EXPECT_EQ(refusal, "");
    }

    // The library's file operation of the file's type reads the same bytes.
    std::string error;
    auto image = OpenImageFile(path_, FileTypeOf(format), 0, 1, error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_TRUE(vantor::test::Flatten(*image) == ours)
        << "the library's type " << FileTypeOf(format) << " reads otherwise";
    image->Close();

    GoesThroughSRecordBothWays(checked.memory, format);
}

void Corpus::GoesThroughSRecordBothWays(const MemoryImage& image, ImageFormat format)
{
    const Bytes ours = BytesOf(image);
    // Written by the outside tool, read by the library's S-record type.
    const std::string theirs = scratch_ / "theirs.s37";
    const std::string command = format == ImageFormat::Elf
                                    ? "objcopy -I elf32-little -O srec '" + path_ + "' '" + theirs + "'"
                                    : std::string(SrecCat) + " '" + path_ + "' " +
                                          (format == ImageFormat::TiTxt ? "-Texas_Instruments_TeXT" : "-Intel") +
                                          " -o '" + theirs + "' -Motorola";
    ASSERT_TRUE(Succeeds(command)) << command;
    std::string error;
    auto read = OpenImageFile(theirs, VantorFileSRecord, 0, 1, error);
    ASSERT_NE(read, nullptr) << error;
    EXPECT_TRUE(vantor::test::Flatten(*read) == ours) << command << ": the library's S-record type reads otherwise";
    read->Close();

    // Written by the library, read by srec_cat.
    const std::string written = scratch_ / "ours.s19";
    CSRecordFile file;
    ASSERT_EQ(file.Open(written, 0), 1);
    std::vector<uint8_t> bytes;
    for (const MemoryImage::Run& run : image.Runs()) {
        bytes.resize(run.length);
        for (uint32_t i = 0; i < run.length; ++i)
            bytes[i] = image.At(run.address + i);
        ASSERT_EQ(file.AddBlock(bytes.data(), run.address, run.length), 1);
    }
    ASSERT_EQ(file.Write(), 1) << file.ErrorText();
    const std::string back = scratch_ / "back.hex";
    ASSERT_TRUE(
        Succeeds(std::string(SrecCat) + " '" + written + "' -Motorola -o '" + back + "' -Intel -address-length=4"));
    const std::optional<Bytes> srecRead = IntelHexBytes(back);
    ASSERT_TRUE(srecRead.has_value());
    EXPECT_TRUE(*srecRead == ours) << "srec_cat reads the library's S-record file otherwise";
}

void Corpus::IsRefusedWhereTheTableSays(ImageFormat format, const std::string& reason)
{
    refused_ = true;
    // The line the outside readers name, "...: 327: checksum mismatch ...".
    std::smatch line;
    ASSERT_TRUE(std::regex_search(reason, line, std::regex(": ([0-9]+): "))) << reason;
    const std::string number = line[1];
    imagecheck::CheckedImage checked;
    const std::string refusal = imagecheck::ReadImage(path_, format, {}, checked);
    EXPECT_NE(refusal.find(": line " + number + ": "), std::string::npos) << refusal;
    std::string error;
    EXPECT_EQ(OpenImageFile(path_, FileTypeOf(format), 0, 1, error), nullptr);
    EXPECT_EQ(error.rfind("Error parsing line " + number + "\n", 0), 0u) << error;
    // And srec_cat, run again, still refuses it.
    EXPECT_FALSE(Succeeds(std::string(SrecCat) + " '" + path_ + "' -Intel -o /dev/null -Intel"));
}

TEST_P(Corpus, OurReadersReadWhatTheOutsideReadersRead)
{
    const test::CorpusRow& row = GetParam();
    std::printf("%s (%s): %s, %u bytes\n", row.file.c_str(), row.format.c_str(), row.ranges.c_str(), row.bytes);
    if (row.format == "TI COFF") {
        // The check tells TI COFF by name; the ELF type refuses it as no ELF file.
        refused_ = true;
        imagecheck::CheckedImage checked;
        EXPECT_NE(imagecheck::ReadImage(path_, std::nullopt, {}, checked).find("TI COFF, not supported"),
                  std::string::npos);
        std::string error;
        EXPECT_EQ(OpenImageFile(path_, VantorFileElf, 0, 1, error), nullptr);
        EXPECT_EQ(error, "ELF file " + path_ + ": not an ELF file: it does not start with 7F 45 4C 46 (\"\\x7FELF\")");
        return;
    }
    const std::optional<ImageFormat> format = row.format == "TI-TXT"      ? ImageFormat::TiTxt
                                              : row.format == "Intel HEX" ? ImageFormat::IntelHex
                                              : row.format == "ELF"       ? ImageFormat::Elf
                                                                          : std::optional<ImageFormat>();
    ASSERT_TRUE(format.has_value()) << "a format the corpus test does not know: " << row.format;
    // The format the check chooses from the content and the name is the table's.
    imagecheck::CheckedImage chosen;
    imagecheck::CheckOptions anywhere;
    anywhere.addressLimit = NoLimit;
    imagecheck::ReadImage(path_, std::nullopt, anywhere, chosen);
    EXPECT_EQ(chosen.format, *format);
    if (row.ranges.rfind("unreadable:", 0) == 0)
        IsRefusedWhereTheTableSays(*format, row.ranges);
    else
        ReadsAsTheOutsideReadersDid(*format);
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
}  // namespace vantor
