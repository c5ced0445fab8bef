// The ELF reader: files the tests write with known segments, each refusal with its text, a
// cross-check against objcopy's reading of the same files, and the real ELF files of the shared
// corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/elf_writer.h"
#include "image_check/display_text.h"
#include "image_check/elf_reader.h"
#include "image_check/image_parser.h"
#include "image_check/memory_image.h"
#include "support/oracles.h"
#include "support/scratch_folder.h"
#include "support/shared_corpus.h"
#include "vantor.h"

namespace vantor::imagecheck {
namespace {

using test::ElfFile;
using test::ElfSegment;
using test::WriteElf;

constexpr uint32_t TwentyBitLimit = 0x100000;
constexpr uint32_t NoLimit = std::numeric_limits<uint32_t>::max();

std::vector<uint8_t> Counting(size_t count, uint8_t first)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// The image's stretches as "1100-6E3F,FFE0-FFFF", as the corpus table gives them.
std::string RangesOf(const MemoryImage& image)
{
    std::string text;
    for (const MemoryImage::Run& run : image.Runs())
        text += (text.empty() ? "" : ",") + Hex4(run.address) + "-" + Hex4(run.address + run.length - 1);
    return text;
}

bool SameBytes(const MemoryImage& a, const MemoryImage& b)
{
    if (RangesOf(a) != RangesOf(b))
        return false;
    for (const MemoryImage::Run& run : a.Runs())
        for (uint32_t i = 0; i < run.length; ++i)
            if (a.At(run.address + i) != b.At(run.address + i))
                return false;
    return true;
}

struct AcceptedCase {
    const char* name;
    ElfFile file;
    uint32_t limit;
    const char* ranges;
    uint32_t byteCount;
};

const ElfSegment Code{0xF000, {0x31, 0x40, 0x00, 0x03, 0xB2, 0x40, 0x80, 0x5A}};
const ElfSegment ResetVector{0xFFFE, {0x00, 0xF0}};

std::vector<AcceptedCase> AcceptedCases()
{
    ElfFile bss{{{0x1100, {0xAA, 0xBB}, 0x50}, {0x0200, {}, 0x80}, ResetVector}};
    ElfFile nonLoad{{Code, {0x2000, {1, 2, 3}, 0, 4}, ResetVector}};
    ElfFile dataCopiedToRam{{Code, {0xC000, {0x11, 0x22}, 0, 1, 0x0200}}};
    ElfFile headersLoaded{{Code, ResetVector}, 0xF000};
    headersLoaded.headersInFirstSegment = true;
    ElfFile shared{{Code}, 0xF000};
    shared.type = 3;
    return {
        {"OneSegment", {{Code}, 0xF000}, RomLoaderAddressLimit, "F000-F007", 8},
        {"SeveralSegments",
         {{{0x1100, Counting(4, 0x10)}, Code, ResetVector}, 0xF000},
         RomLoaderAddressLimit,
         "1100-1103,F000-F007,FFFE-FFFF",
         14},
        {"BssAndEmptySegmentsAreNotProgrammed", bss, RomLoaderAddressLimit, "1100-1101,FFFE-FFFF", 4},
        {"OtherSegmentTypesAreNotProgrammed", nonLoad, RomLoaderAddressLimit, "F000-F007,FFFE-FFFF", 10},
        {"OddAddresses", {{{0x1101, {1, 2, 3}}, {0xFFFF, {0x44}}}}, RomLoaderAddressLimit, "1101-1103,FFFF-FFFF", 4},
        {"SameBytesTwiceAreOneImage", {{Code, {0xF004, {0xB2, 0x40}}}}, RomLoaderAddressLimit, "F000-F007", 8},
        {"LoadAddressNotRunAddress", dataCopiedToRam, RomLoaderAddressLimit, "C000-C001,F000-F007", 10},
        {"HeadersLoadedBelowTheFirstSegmentAreNotProgrammed", headersLoaded, RomLoaderAddressLimit,
         "F000-F007,FFFE-FFFF", 10},
        {"SharedObjectType", shared, RomLoaderAddressLimit, "F000-F007", 8},
        {"AboveFfffWithTwentyBitLimit",
         {{ResetVector, {0x10000, Counting(4, 0x80)}, {0xFFFFC, {9, 8, 7, 6}}}, 0x10000},
         TwentyBitLimit,
         "FFFE-10003,FFFFC-FFFFF",
         10},
    };
}

class ElfAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(ElfAccepted, ReadsTheLoadSegmentsFileBytesAtTheirLoadAddresses)
{
    const AcceptedCase& c = GetParam();
    MemoryImage image;
    const ImageParse parse = ParseElfImage(WriteElf(c.file), image, c.limit);
    ASSERT_TRUE(parse.ok()) << parse.error;
    EXPECT_EQ(RangesOf(image), c.ranges);
    EXPECT_EQ(image.ByteCount(), c.byteCount);
    EXPECT_EQ(parse.startAddress, c.file.entry);
    // Each programmed byte is the one its segment gives.
    for (const ElfSegment& segment : c.file.segments) {
        if (segment.type != 1)
            continue;
        for (size_t i = 0; i < segment.bytes.size(); ++i)
            EXPECT_EQ(image.At(segment.address + static_cast<uint32_t>(i)), segment.bytes[i])
                << Hex4(segment.address + static_cast<uint32_t>(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElfAccepted, testing::ValuesIn(AcceptedCases()),
                         [](const testing::TestParamInfo<AcceptedCase>& row) { return row.param.name; });

struct RefusedCase {
    const char* name;
    std::string bytes;
    uint32_t limit;
    const char* error;
};

ElfFile With(void (*change)(ElfFile&))
{
    ElfFile file{{Code, ResetVector}, 0xF000};
    change(file);
    return file;
}

std::vector<RefusedCase> RefusedCases()
{
    const std::string good = WriteElf(With([](ElfFile&) {}));
    return {
        {"NotElf", "@F000\n31 40\nq\n", RomLoaderAddressLimit,
         "not an ELF file: it does not start with 7F 45 4C 46 (\"\\x7FELF\")"},
        {"HeaderCutShort", good.substr(0, 40), RomLoaderAddressLimit,
         "the ELF header runs past the end of the file: 40 bytes, the header is 52"},
        {"SixtyFourBit", WriteElf(With([](ElfFile& f) { f.fileClass = 2; })), RomLoaderAddressLimit,
         "a 64-bit ELF file: MSP430 images are 32-bit ELF"},
        {"UnknownClass", WriteElf(With([](ElfFile& f) { f.fileClass = 0; })), RomLoaderAddressLimit,
         "ELF class 0 is neither 32-bit (1) nor 64-bit (2)"},
        {"BigEndian", WriteElf(With([](ElfFile& f) { f.byteOrder = 2; })), RomLoaderAddressLimit,
         "a big-endian ELF file: MSP430 images are little-endian"},
        {"UnknownByteOrder", WriteElf(With([](ElfFile& f) { f.byteOrder = 7; })), RomLoaderAddressLimit,
         "ELF byte order 7 is neither little-endian (1) nor big-endian (2)"},
        {"VersionTwo", WriteElf(With([](ElfFile& f) { f.version = 2; })), RomLoaderAddressLimit,
         "ELF version 2: only version 1 exists"},
        {"RelocatableObject", WriteElf(With([](ElfFile& f) { f.type = 1; })), RomLoaderAddressLimit,
         "a relocatable ELF object (type 1), not linked yet: program the linked executable"},
        {"CoreFile", WriteElf(With([](ElfFile& f) { f.type = 4; })), RomLoaderAddressLimit,
         "ELF type 4 is not an executable (2) or shared object (3)"},
        {"AnotherMachine", WriteElf(With([](ElfFile& f) { f.machine = 40; })), RomLoaderAddressLimit,
         "an ELF file for machine 40, not for the MSP430 (MSP430 is 105)"},
        {"NoProgramHeaders", WriteElf(With([](ElfFile& f) { f.segments.clear(); })), RomLoaderAddressLimit,
         "no loadable segment with bytes: the ELF file holds nothing to program"},
        {"OnlyBss", WriteElf(With([](ElfFile& f) {
             f.segments = {{0x0200, {}, 0x80}, {0xF000, {1, 2}, 0, 4}};
         })),
         RomLoaderAddressLimit, "no loadable segment with bytes: the ELF file holds nothing to program"},
        {"EntriesOfAnotherSize", WriteElf(With([](ElfFile& f) { f.entrySize = 56; })), RomLoaderAddressLimit,
         "program header entries of 56 bytes: ELF32 entries are 32"},
        {"EntryCountOfExtendedNumbering", WriteElf(With([](ElfFile& f) { f.entryCount = 0xFFFF; })),
         RomLoaderAddressLimit, "the program header table claims 65535 or more entries: no MSP430 image has that many"},
        {"TablePastTheEnd", WriteElf(With([](ElfFile& f) { f.entryCount = 200; })), RomLoaderAddressLimit,
         "the program header table (200 entries at offset 52) runs past the end of the file (308 bytes)"},
        {"TableOffsetPastTheEnd", WriteElf(With([](ElfFile& f) { f.tableOffset = 0xFFFFFFF0; })), RomLoaderAddressLimit,
         "the program header table (2 entries at offset 4294967280) runs past the end of the file (308 bytes)"},
        {"SegmentPastTheEnd", good.substr(0, 125), RomLoaderAddressLimit,
         "segment 1: its 2 bytes at offset 124 run past the end of the file (125 bytes)"},
        {"OverlapWithOtherBytes", WriteElf(With([](ElfFile& f) {
             f.segments.push_back({0xF006, {0x80, 0x00}});
         })),
         RomLoaderAddressLimit, "segment 2: address F007 is given 00 here but 5A in segment 0"},
        {"AcrossTheRomLoadersReach", WriteElf(With([](ElfFile& f) {
             f.segments.push_back({0xFFFE, {0, 0xF0, 1}});
         })),
         RomLoaderAddressLimit, "segment 2: data at 10000 lies above FFFF, beyond the bootloader's reach"},
        {"AboveTheTwentyBitReach", WriteElf(With([](ElfFile& f) {
             f.segments.push_back({0x100000, {1}});
         })),
         TwentyBitLimit, "segment 2: data at 100000 lies above FFFFF, beyond the bootloader's reach"},
    };
}

class ElfRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ElfRefused, WithItsTextAndTheImageUntouched)
{
    const RefusedCase& c = GetParam();
    MemoryImage image;
    image.Set(0x1000, 0x42, 1);
    const ImageParse parse = ParseElfImage(c.bytes, image, c.limit);
    EXPECT_EQ(parse.error, c.error);
    EXPECT_FALSE(parse.startAddress.has_value());
    EXPECT_EQ(RangesOf(image), "1000-1000");
}

INSTANTIATE_TEST_SUITE_P(Cases, ElfRefused, testing::ValuesIn(RefusedCases()),
                         [](const testing::TestParamInfo<RefusedCase>& row) { return row.param.name; });

TEST(TiCoff, IsKnownByItsVersionIdAndNothingElseIs)
{
    const std::string header(22, '\0');
    const struct {
        const char* name;
        std::string bytes;
        bool coff;
    } cases[] = {
        {"COFF2", "\xC2" + header.substr(1), true},
        {"COFF1", "\xC1" + header.substr(1), true},
        {"COFF0 or another number", "\xC0" + header.substr(1), false},
        {"version ID high byte set", "\xC2\x01" + header.substr(2), false},
        {"shorter than a file header", "\xC2" + header.substr(1, 10), false},
        {"ELF", WriteElf({{Code}}), false},
        {"TI-TXT", "@F000\n31 40\nq\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTiCoff(c.bytes), c.coff) << c.name;
}

// objcopy reads the same files independently, as a generic little-endian ELF32 file.
bool ObjcopyReadsMsp430()
{
    return std::system("objcopy --help 2>/dev/null | grep -q elf32-little") == 0;
}

// The image objcopy finds in the ELF file at path, through the Intel HEX it writes and the strict
// text reader; empty with a failure recorded where either step fails.
MemoryImage ObjcopyImage(const std::string& path, const std::string& hexPath)
{
    MemoryImage image;
    const std::string command = "objcopy -I elf32-little -O ihex '" + path + "' '" + hexPath + "'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command << " failed";
        return image;
    }
    std::ifstream in(hexPath, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const ImageParse parse = ParseImageText(text, VantorFileIntelHex, false, image, NoLimit);
    EXPECT_TRUE(parse.ok()) << parse.error;
    return image;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ElfObjcopyOracle, ReadsTheSameBytesFromEveryAcceptedFile)
{
    VANTOR_REQUIRE_ORACLE(ObjcopyReadsMsp430(), "objcopy (Debian's binutils-multiarch)");
    const test::ScratchFolder scratch;
    for (const AcceptedCase& c : AcceptedCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch / (std::string(c.name) + ".elf");
        std::ofstream(path, std::ios::binary) << WriteElf(c.file);
        MemoryImage ours;
        ASSERT_TRUE(ParseElfImage(ReadFile(path), ours, NoLimit).ok());
        const MemoryImage theirs = ObjcopyImage(path, scratch / (std::string(c.name) + ".hex"));
        EXPECT_TRUE(SameBytes(ours, theirs)) << RangesOf(ours) << " against objcopy's " << RangesOf(theirs);
    }
}

// The shared corpus's rows of one format, each file once (the table may list one twice).
std::vector<test::CorpusRow> RowsOf(const std::filesystem::path& corpus, const std::string& format)
{
    std::vector<test::CorpusRow> rows;
    std::set<std::string> seen;
    for (test::CorpusRow& row : test::CorpusRows(corpus))
        if (row.format == format && seen.insert(row.file).second)
            rows.push_back(std::move(row));
    return rows;
}

TEST(ElfCorpus, EveryRealElfFileReadsToTheRangesTheTableAndObjcopyGive)
{
    const std::filesystem::path corpus = test::SharedCorpus(VANTOR_SOURCE_DIR);
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus (../shared/corpus) is not there";
    const std::vector<test::CorpusRow> rows = RowsOf(corpus, "ELF");
    ASSERT_GE(rows.size(), 4u);
    const bool objcopy = ObjcopyReadsMsp430();
    const test::ScratchFolder scratch;
    for (const test::CorpusRow& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = (corpus / "files" / row.file).string();
        const std::string bytes = ReadFile(path);
        EXPECT_FALSE(IsTiCoff(bytes));
        MemoryImage image;
        const ImageParse parse = ParseElfImage(bytes, image, NoLimit);
        ASSERT_TRUE(parse.ok()) << parse.error;
        EXPECT_EQ(RangesOf(image), row.ranges);
        EXPECT_EQ(image.ByteCount(), row.bytes);
        ASSERT_TRUE(parse.startAddress.has_value());
        EXPECT_TRUE(image.Has(*parse.startAddress)) << "entry " << Hex4(*parse.startAddress);
        if (objcopy && row.oracle.find("objcopy") != std::string::npos) {
            EXPECT_TRUE(SameBytes(image, ObjcopyImage(path, scratch / (row.file + ".hex"))));
        }
    }
    if (!objcopy)
        std::printf("objcopy is missing (Debian's binutils-multiarch): the corpus files were not cross-checked\n");
}

TEST(ElfCorpus, RealTiCoffFilesAreKnownAndNotReadAsElf)
{
    const std::filesystem::path corpus = test::SharedCorpus(VANTOR_SOURCE_DIR);
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus (../shared/corpus) is not there";
    const std::vector<test::CorpusRow> rows = RowsOf(corpus, "TI COFF");
    ASSERT_GE(rows.size(), 1u);
    for (const test::CorpusRow& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string bytes = ReadFile((corpus / "files" / row.file).string());
        EXPECT_TRUE(IsTiCoff(bytes));
        MemoryImage image;
        EXPECT_EQ(ParseElfImage(bytes, image).error,
                  "not an ELF file: it does not start with 7F 45 4C 46 (\"\\x7FELF\")");
    }
}

}  // namespace
}  // namespace vantor::imagecheck
