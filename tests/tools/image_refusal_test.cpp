// Images that must never reach a board: each is refused with exit 7 and a message that names the
// fault, before the port is opened, so the simulated board's memory stays exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/elf_writer.h"
#include "tools/cli_support.h"

namespace {

using vantor::test::Firmware;
using vantor::test::ProgrammingCli;
using vantor::test::SplitRun;
using vantor::test::Vantor;
using vantor::test::VantorSplit;

// One Intel HEX record with its checksum.
std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data)
{
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    std::string line = text;
    for (const uint8_t byte : data) {
        std::snprintf(text, sizeof text, "%02X", byte);
        line += text;
        sum += byte;
    }
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

const std::string EndRecord = ":00000001FF\n";
const std::string Code = Record(0, 0x1100, {0x31, 0x40, 0x00, 0x0A});

enum class Kind { Text, Directory, Fifo, Large, Missing, Device };

struct BadImage {
    const char* name;
    const char* file;  // its name in the test's folder; the extension picks the format
    std::string content;
    const char* message;  // part of the refusal
    Kind kind = Kind::Text;
};

std::string CodeWithChecksum(const char* checksum)
{
    return Code.substr(0, Code.size() - 3) + checksum + "\n" + EndRecord;
}

const std::vector<BadImage>& BadImages()
{
    static const std::vector<BadImage> images{
        {"BadChecksum", "fw.hex", CodeWithChecksum("00"), "checksum 00 is wrong, expected 70"},
        {"RecordCutMidLine", "fw.hex", ":10110000314000\n" + EndRecord, "record length does not match"},
        {"ValueAboveFF", "fw.txt", "@1100\n31 400\nq\n", "expected bytes of two hex digits each, got \"400\""},
        {"Directory", "folder.txt", "", "a directory, not an image file", Kind::Directory},
        {"LargerThanAnyImage", "huge.txt", "", "larger than 64 MiB", Kind::Large},
        {"Empty", "fw.txt", "", "holds no data bytes"},
        {"OnlyEndRecord", "fw.hex", EndRecord, "holds no data bytes"},
        {"OnlyAddressAndQ", "fw.txt", "@1100 q\n", "expected an address line such as @1100"},
        {"TiTxtInHexFile", "fw.hex", Firmware,
         "the content reads as TI-TXT but the extension .hex stands for Intel HEX"},
        {"BinaryJunk", "fw.txt",
         std::string("\x7f"
                     "ELF\x02\x01\x01\x00",
                     8),
         "the content reads as ELF but the extension .txt stands for TI-TXT"},
        {"CtrlZ", "fw.txt", "\x1a", "holds no data bytes"},
        {"HexCutAtLineBoundary", "fw.hex", Code, "no end-of-file record (:00000001FF) at the end"},
        {"TiTxtWithoutQ", "fw.txt", "@1100\n31 40\n", "no end mark q at the end"},
        {"RecordWithLeadingBlanks", "fw.hex", "  " + Code + EndRecord, "must start in the first column"},
        {"CarriageReturnsOnly", "fw.txt", "@1100\r31 40\rq\r", "a carriage return without a line feed"},
        {"TextAfterCtrlZ", "fw.txt", "@1100\n31 40\nq\n\x1a@1200\n01 02\n", "text after the end-of-file mark Ctrl-Z"},
        {"MoreAfterQ", "fw.txt", "@1100\n31 40\nq\n@1200\n01 02\n", "more after the end mark q"},
        {"MoreAfterEndRecord", "fw.hex", EndRecord + Code, "more after the end-of-file record"},
        {"DataBeforeAddress", "fw.txt", "31 40\nq\n", "data before the first address line"},
        {"SectionsDisagree", "fw.txt", "@1100\n31 40\n@1101\n41\nq\n",
         "address 1101 is given 41 here but 40 on line 2"},
        {"HexAboveFFFF", "fw.hex", Record(4, 0, {0x00, 0x01}) + Code + EndRecord, "data at 11100 lies above FFFF"},
        {"TiTxtAboveFFFF", "fw.txt", "@FFFE\n00 11 22\nq\n", "data at 10000 lies above FFFF"},
        {"UnknownRecordType", "fw.hex", Record(6, 0, {}) + Code + EndRecord, "unknown record type 06"},
        {"Fifo", "pipe.txt", "", "a pipe, not an image file", Kind::Fifo},
        {"Device", "/dev/zero", "", "a device, not an image file", Kind::Device},
        {"Missing", "missing.txt", "", "No such file or directory", Kind::Missing},
    };
    return images;
}

class ImageRefusal : public ProgrammingCli, public ::testing::WithParamInterface<std::tuple<BadImage, const char*>> {
protected:
    std::string Make(const BadImage& image)
    {
        const std::string path = (dir / image.file).string();
        switch (image.kind) {
        case Kind::Text: return File(image.file, image.content);
        case Kind::Directory: std::filesystem::create_directories(path); return path;
        case Kind::Fifo: ::mkfifo(path.c_str(), 0600); return path;  // no writer: opening it would block
        case Kind::Large: std::filesystem::resize_file(File(image.file, ""), 100u << 20); return path;
        case Kind::Missing: return path;
        case Kind::Device: return image.file;
        }
        return path;
    }
};

TEST_P(ImageRefusal, LeavesTheBoardUntouched)
{
    const auto& [image, command] = GetParam();
    // A programmed board with calibration data: what a refused image must not destroy.
    std::vector<uint8_t> calibration(256);
    for (size_t i = 0; i < calibration.size(); ++i)
        calibration[i] = static_cast<uint8_t>(i * 7);
    OnTarget([&](vantor::sim::Msp430Target& t) {
        t.Load(0x1000, calibration);
        t.Load(0x1100, std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78});
    });
    const std::vector<uint8_t> before = Dump(0, 0x10000);

    const std::string path = Make(image);
    const std::string format = image.kind == Kind::Device ? "--format hex " : "";
    const SplitRun run = VantorSplit(Port() + format + command + " " + path);

    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find(image.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(board.ReceivedBytes().empty()) << "the port was used";
    EXPECT_EQ(Dump(0, 0x10000), before);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageRefusal,
                         ::testing::Combine(::testing::ValuesIn(BadImages()),
                                            ::testing::Values("program", "write", "verify")),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param);
                         });

struct GoodImage {
    const char* name;
    const char* file;
    std::string content;
    const char* options;
};

class ImageAcceptance : public ProgrammingCli, public ::testing::WithParamInterface<GoodImage> {};

// Files that differ from the plain form only in ways with one meaning are programmed as usual.
TEST_P(ImageAcceptance, ProgramsTheSameBytes)
{
    const GoodImage& image = GetParam();
    const std::string path = File(image.file, image.content);
    const auto run = Vantor(Port() + image.options + " program " + path);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Dump(0x1100, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A}));
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageAcceptance,
    ::testing::Values(GoodImage{"CrLfAndLowerCase", "fw.txt", "@1100\r\n31 40 00 0a\r\nq\r\n", ""},
                      GoodImage{"BlankLinesAndTrailingCtrlZ", "fw.txt", "\n@1100\n\n31 40\n00 0A  \nq\n\x1a", ""},
                      GoodImage{"SameValueTwice", "fw.txt", "@1100\n31 40 00 0A\n@1102\n00\nq\n", ""},
                      GoodImage{"ZeroExtendedAddresses", "fw.hex",
                                Record(4, 0, {0, 0}) + Record(2, 0, {0, 0}) + Code + EndRecord, ""},
                      GoodImage{"SegmentAddressAddsItsBase", "fw.hex",
                                Record(2, 0, {0x01, 0x00}) + Record(0, 0x0100, {0x31, 0x40, 0x00, 0x0A}) + EndRecord,
                                ""},
                      GoodImage{"TruncatedWhenAllowed", "fw.txt", "@1100\n31 40 00 0A\n", "--allow-truncated"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProgrammingCli, ReadsTheImageOnceFromStandardInput)
{
    const std::string image = File("fw.txt", Firmware);
    const std::string log = (dir / "production.log").string();
    auto run = Vantor(Port() + "--log " + log + " program - --format txt < " + image);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Dump(0xFFFE, 2), (std::vector<uint8_t>{0x00, 0x11}));
    // Without a format, standard input is read as its content tells; content that tells nothing
    // needs --format.
    const auto untold = VantorSplit(Port() + "program - < " + File("fw.dat", "01 02\n"));
    EXPECT_EQ(untold.exitCode, 2);
    EXPECT_NE(untold.err.find("cannot tell the format"), std::string::npos) << untold.err;
    // Nor twice: the password's image and the image to program cannot both come from it.
    board.ClearRecords();
    const auto twice = VantorSplit(Port() + "verify --format txt --password-file - - < " + image);
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_NE(twice.err.find("can be read only once"), std::string::npos) << twice.err;
    EXPECT_EQ(board.Commands(), std::vector<std::string>{});

    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    // The digest is that of the bytes programmed: the same as the file's.
    FILE* pipe = ::popen(("sha256sum " + image).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char digest[65] = {};
    ASSERT_EQ(std::fread(digest, 1, 64, pipe), 64u);
    ::pclose(pipe);
    EXPECT_NE(line.find(" image=- sha256=" + std::string(digest) + " "), std::string::npos) << line;
    EXPECT_NE(line.find(" result=ok "), std::string::npos) << line;
}

TEST_F(ProgrammingCli, ProgramsARawBinaryFromTheBaseGiven)
{
    // A reset vector at FFFE and two bytes of code below it, as a raw binary from FFFC.
    const std::string image = File("fw.bin", std::string("\x31\x40\x00\x11", 4));
    const auto run = VantorSplit(Port() + "program --format bin --base FFFC " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dump(0xFFFC, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x11}));
}

TEST_F(ProgrammingCli, ProgramsAnSRecordFileToldByItsContent)
{
    // Under a name that says nothing, as some build systems write them.
    const std::string image = File("firmware.out", "S107FFFC314000117B\nS9030000FC\n");
    const auto run = VantorSplit(Port() + "program " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dump(0xFFFC, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x11}));
}

TEST_F(ProgrammingCli, ProgramsTheLoadableSegmentsOfAnElfFile)
{
    // Code at FFFC and a .bss that must not be programmed (it would land on the vectors).
    const vantor::test::ElfFile elf({{0xFFFC, {0x31, 0x40, 0x00, 0x11}}, {0x0200, {}, 0x100}}, 0xFFFC);
    const std::string image = File("firmware.elf", vantor::test::WriteElf(elf));
    const auto run = VantorSplit(Port() + "program " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dump(0xFFFC, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x11}));
}

TEST_F(ProgrammingCli, ShowsFileTextWithControlCharactersEscaped)
{
    const std::string image = File("fw.txt", "@1100\n31 \x1b[2J40\nq\n");
    const SplitRun run = VantorSplit(Port() + "program " + image);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "a terminal escape reached the screen";
    EXPECT_NE(run.err.find("\\x1B[2J40"), std::string::npos) << run.err;
}

}  // namespace
