// CheckImageFile as the dialog programs call it before a port is touched: every refusal names the
// file and, where the fault sits on one, the line; good files pass without a word.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "image_check/image_check.h"
#include "support/scratch_folder.h"
#include "vantor.h"
#include "vantor_additions.h"

namespace {

using vantor::imagecheck::CheckImageFile;
using vantor::test::ScratchFolder;

const std::string GoodTiTxt = "@1100\n31 40 00 0A\n@FFFE\n00 11\nq\n";
const std::string GoodIntelHex = ":041100003140000A70\n:02FFFE000011F0\n:00000001FF\n";
const std::string GoodSRecord = "S10711003140000A6C\nS105FFFE0011EC\nS9030000FC\n";

enum class Kind { Text, Missing, Directory, Fifo, Device };

struct Refused {
    const char* name;
    std::string content;
    int fileType;
    const char* fault;  // part of the refusal that says what is wrong
    int line;           // the line the refusal must name, 0 when the fault is the whole file
    Kind kind = Kind::Text;
};

void PrintTo(const Refused& row, std::ostream* out)
{
    *out << row.name;
}

class Refusal : public ::testing::TestWithParam<Refused> {
protected:
    std::string Make(const Refused& row)
    {
        const std::string path = scratch / "fw";
        switch (row.kind) {
        case Kind::Text: std::ofstream(path, std::ios::binary) << row.content; break;
        case Kind::Missing: break;
        case Kind::Directory: std::filesystem::create_directory(path); break;
        case Kind::Fifo: ::mkfifo(path.c_str(), 0600); break;  // no writer: reading it would block
        case Kind::Device: return "/dev/null";
        }
        return path;
    }

    ScratchFolder scratch{"vantor-image-check"};
};

TEST_P(Refusal, NamesTheFileAndTheLine)
{
    const Refused& row = GetParam();
    const std::string path = Make(row);
    std::vector<std::string> warnings;
    const std::string refusal = CheckImageFile(path, row.fileType, warnings);

    EXPECT_EQ(refusal.rfind("image file " + path + ": ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(row.fault), std::string::npos) << refusal;
    if (row.line != 0)
        EXPECT_NE(refusal.find(": line " + std::to_string(row.line) + ": "), std::string::npos) << refusal;
    else
        EXPECT_EQ(refusal.find(": line "), std::string::npos) << refusal;
    EXPECT_TRUE(warnings.empty());
}

const Refused RefusedFiles[] = {
    {"Empty", "", VantorFileTiTxt, "holds no data bytes", 0},
    {"OnlyQ", "q\n", VantorFileTiTxt, "holds no data bytes", 0},
    {"OnlyEndRecord", ":00000001FF\n", VantorFileIntelHex, "holds no data bytes", 0},
    {"TiTxtCutAtLineEnd", "@1100\n31 40 00 0A\n", VantorFileTiTxt, "no end mark q", 0},
    {"TiTxtCutMidLine", "@1100\n31 40 00 0", VantorFileTiTxt, "two hex digits each, got \"0\"", 2},
    {"TiTxtCutInAddress", "@1100\n31 40 00 0A\n@FF", VantorFileTiTxt, "no end mark q", 0},
    {"IntelHexCutAtLineEnd", ":041100003140000A70\n", VantorFileIntelHex, "no end-of-file record", 0},
    {"IntelHexCutMidLine", ":041100003140000A70\n:0000000", VantorFileIntelHex, "even number of hex digits", 2},
    {"IntelHexCutInData", ":04110000314000", VantorFileIntelHex, "does not match its byte count", 1},
    {"TiTxtReadAsIntelHex", GoodTiTxt, VantorFileIntelHex, "looks like TI-TXT", 1},
    {"IntelHexReadAsTiTxt", GoodIntelHex, VantorFileTiTxt, "not a TI-TXT line", 1},
    {"BinaryGarbage",
     std::string("\x7f"
                 "ELF\x02\x01\x01\x00",
                 8),
     VantorFileTiTxt, "does not look like a text file", 1},
    {"TextGarbage", "Please find the firmware attached.\n", VantorFileTiTxt, "not a TI-TXT line", 1},
    {"TabBeforeData", "@1100\n\t31 40 00 0A\nq\n", VantorFileTiTxt, "a tab at the start of the line", 2},
    {"SpacesThenTabBeforeAddress", "  \t@1100\n31 40\nq\n", VantorFileTiTxt, "a tab at the start of the line", 1},
    {"LineOfOnlyATab", "@1100\n31 40\n\t\nq\n", VantorFileTiTxt, "a tab at the start of the line", 3},
    {"CarriageReturnEndsTheFile", "@1100\n31 40\nq\n\r", VantorFileTiTxt, "a carriage return without a line feed", 4},
    {"UnknownFileType", GoodTiTxt, 3, "unknown file type 3", 0},
    {"SRecordReadAsElf", GoodSRecord, VantorFileElf, "not an ELF file", 0},
    {"SRecordAboveTheLoadersReach", "S2060100101234A2\nS804000000FB\n", VantorFileSRecord, "lies above FFFF", 1},
    {"Missing", "", VantorFileTiTxt, "No such file or directory", 0, Kind::Missing},
    {"Directory", "", VantorFileTiTxt, "a directory, not an image file", 0, Kind::Directory},
    {"FifoWithoutWriter", "", VantorFileIntelHex, "a pipe, not an image file", 0, Kind::Fifo},
    {"Device", "", VantorFileIntelHex, "a device, not an image file", 0, Kind::Device},
};

INSTANTIATE_TEST_SUITE_P(Files, Refusal, ::testing::ValuesIn(RefusedFiles),
                         [](const auto& row) { return std::string(row.param.name); });

struct Accepted {
    const char* name;
    std::string content;
    int fileType;
};

void PrintTo(const Accepted& row, std::ostream* out)
{
    *out << row.name;
}

class Acceptance : public ::testing::TestWithParam<Accepted> {
protected:
    ScratchFolder scratch{"vantor-image-check"};
};

TEST_P(Acceptance, PassesWithoutWarnings)
{
    const std::string path = scratch / "fw";
    std::ofstream(path, std::ios::binary) << GetParam().content;
    std::vector<std::string> warnings;
    EXPECT_EQ(CheckImageFile(path, GetParam().fileType, warnings), "");
    EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, Acceptance,
                         ::testing::Values(Accepted{"TiTxt", GoodTiTxt, VantorFileTiTxt},
                                           Accepted{"IntelHex", GoodIntelHex, VantorFileIntelHex},
                                           Accepted{"SRecord", GoodSRecord, VantorFileSRecord}),
                         [](const auto& row) { return std::string(row.param.name); });

// A program's path comes from a dialog or its settings, never from a pipe: "-" is a file name
// there, and a missing one is refused instead of waiting on standard input.
TEST(CheckImageFile, TakesADashAsAFileName)
{
    const std::string refusal = CheckImageFile("-", VantorFileTiTxt);
    EXPECT_EQ(refusal.rfind("image file -: ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("No such file or directory"), std::string::npos) << refusal;
}

}  // namespace
