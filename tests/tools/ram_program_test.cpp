// Programs for RAM: program and write refuse them before the port, since a board loses them at
// power-off (a "Board programmed" would be untrue a moment later); run loads one and starts it in
// one session, and leaves the target running it, through the adapter and with direct wiring.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "image_check/image_check.h"
#include "support/shared_corpus.h"
#include "support/wired_board.h"
#include "tools/cli_support.h"
#include "vantor.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/rfc2217_server.h"

namespace {

using vantor::test::ProgrammingCli;
using vantor::test::SplitRun;
using vantor::test::VantorSplit;
namespace sim = vantor::sim;

// A small program for RAM at 0240, with its entry four bytes in.
const std::vector<uint8_t> RamCode = {0x31, 0x40, 0x00, 0x0A, 0xB2, 0x40, 0x80, 0x5A, 0x20, 0x01, 0xFF, 0x3F};
// Same twelve bytes as RamCode, so they fill 0240 to 024B (0240 + 0C - 1), the range the refusals
// below quote. RamCode, this text and the Intel HEX form have to change together, and the HEX
// record checksums with them.
const std::string RamTiTxt = "@0240\n31 40 00 0A B2 40 80 5A 20 01 FF 3F\nq\n";
// The same bytes in Intel HEX with a start segment address record for 0244 (CS 0000, IP 0244).
const std::string RamIntelHex = ":0C0240003140000AB240805A2001FF3F0C\n:0400000300000244B3\n:00000001FF\n";

// Zero-padded, upper-case form in which the tool prints addresses: 0x244 becomes "0244". The cast
// gives %X the unsigned int it expects, whatever type uint32_t is on the host.
std::string Hex4(uint32_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

struct NotKept {
    // Becomes the suffix of the test's name, so it may hold just letters, digits and underscores
    // and must be unique within the table.
    const char* name;
    std::string image;
    const char* message;  // part of the refusal
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NotKept. Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const NotKept& row, std::ostream* out)
{
    *out << row.name;
}

// One image wholly in RAM, one mixed with flash, and one whose stretches cross region borders. In
// the last, four bytes from 01FE split into registers 01FE-01FF and RAM 0200-0201, and two bytes
// from 0BFF split into RAM 0BFF and boot ROM 0C00, so the message must divide a stretch by region
// and not name it whole.
const std::vector<NotKept> NotKeptImages = {
    {"AllInRam", RamTiTxt,
     "bytes in RAM at 0240-024B: a board keeps nothing there after power-off; use `vantor run` to load and start a "
     "RAM program"},
    {"RamBesideFlash", "@0300\n01 02\n@1100\n31 40\n@FFFE\n00 11\nq\n",
     "bytes in RAM at 0300-0301 beside flash at 1100-1101, FFFE-FFFF: a board keeps nothing below 1000 after "
     "power-off, so it would not hold this image; program the flash part alone, and load the RAM part with `vantor "
     "run`"},
    {"RegistersAndBootRom", "@01FE\n01 02 03 04\n@0BFF\n05 06\n@1100\n31 40\nq\n",
     "bytes in the peripheral registers at 01FE-01FF, in RAM at 0200-0201, 0BFF, in the boot ROM at 0C00 beside "
     "flash at 1100-1101"},
};

// WithParamInterface just adds the parameter; ProgrammingCli already brings the GoogleTest
// fixture, and TestWithParam would bring in a second one.
class NotKeptByTheBoard : public ProgrammingCli, public ::testing::WithParamInterface<NotKept> {};

// On the old code program wrote such an image, verified it and said "Board programmed".
TEST_P(NotKeptByTheBoard, IsRefusedBeforeThePort)
{
    // Gives the flash contents that an erase would destroy, so the comparison at the end can
    // notice one.
    OnTarget([](sim::Msp430Target& t) { t.Load(0x1100, std::vector<uint8_t>{0x12, 0x34}); });
    // 1000 + F000 reaches the end of the 64 KB address space, so this covers the information
    // memory as well as the main flash up to the vectors at FFFF.
    const std::vector<uint8_t> flashBefore = Dump(0x1000, 0xF000);
    const std::string path = File("ram.txt", GetParam().image);
    for (const char* command : {"program", "write"}) {
        const SplitRun run = VantorSplit(Port() + command + " " + path);
        EXPECT_EQ(run.exitCode, 7) << command << ": " << run.err;
        EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << command << ": " << run.err;
        // The exit code alone would not show when the refusal came. No byte at the board means the
        // image was judged before a session began.
        EXPECT_TRUE(board.ReceivedBytes().empty()) << command << ": the port was used";
    }
    EXPECT_EQ(Dump(0x1000, 0xF000), flashBefore) << "the old program is still there";
}

INSTANTIATE_TEST_SUITE_P(Images, NotKeptByTheBoard, ::testing::ValuesIn(NotKeptImages),
                         [](const auto& row) { return std::string(row.param.name); });

// The board behind the port, with RAM as it was before: the bytes beside the program must stay
// as they were.
std::unique_ptr<sim::Msp430Target> RamTarget(const char* profile)
{
    // The name must be one the simulator has a profile for, because the result is dereferenced at
    // once.
    auto target = std::make_unique<sim::Msp430Target>(*sim::FindMsp430Profile(profile));
    // Fills 0230-026F with 5C. The program takes 0240-024B, which leaves 16 marked bytes below it
    // (0230-023F) and 36 above it (024C-026F) for the test to compare.
    target->Load(0x0230, std::vector<uint8_t>(0x40, 0x5C));
    return target;
}

class RamBoard : public vantor::test::WiredBoard {
public:
    RamBoard(const char* profile, bool direct) : WiredBoard(RamTarget(profile), direct) {}

    // Both branches end in a space, so callers can append the command directly.
    std::string Options() const { return "--port " + Port() + (IsDirect() ? " --wiring direct " : " "); }
};

struct Start {
    const char* name;
    const char* file;
    std::string image;
    // Put straight in front of the path on the command line, so a non-empty value has to end with
    // a space.
    const char* options;
    uint16_t address;
    // Where the start address came from, word for word as both the plain message and the JSON
    // field "from" give it.
    const char* origin;
};

struct RunCase {
    Start start;
    bool direct;
};

void PrintTo(const RunCase& row, std::ostream* out)
{
    *out << row.start.name << (row.direct ? " direct" : " adapter");
}

// Without an option or a start record the lowest address is used, and either of them moves the
// start to 0244. The last row shows that an equal option is accepted beside a record, that the
// record is then the one named, and that 244 without 0x is read as hexadecimal.
const std::vector<Start> Starts = {
    {"LowestAddress", "ram.txt", RamTiTxt, "", 0x0240, "the image's lowest address"},
    {"StartOption", "ram.txt", RamTiTxt, "--start 0x0244 ", 0x0244, "--start"},
    {"StartRecord", "ram.hex", RamIntelHex, "", 0x0244, "the image's start record"},
    {"StartRecordAndTheSameOption", "ram.hex", RamIntelHex, "--start 244 ", 0x0244, "the image's start record"},
};

class RamProgram : public ::testing::TestWithParam<RunCase> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so the wiring can be chosen
    // here. Each case gets a new board, and no RAM contents carry over from another case.
    RamProgram() : board("F149", GetParam().direct) {}

    RamBoard board;
    vantor::test::ScratchFolder scratch{"vantor-run"};
};

TEST_P(RamProgram, IsLoadedVerifiedAndStartedInOneSession)
{
    const Start& start = GetParam().start;
    const std::string path = scratch / start.file;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it.
    std::ofstream(path) << start.image;
    const SplitRun run = VantorSplit(board.Options() + "run " + start.options + path);
    // Stops here on failure, since the checks of output and RAM mean nothing if the run failed.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Program loaded into RAM, verified and started at " + Hex4(start.address) + " (" +
                           start.origin + "); it is lost at power-off"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("Write (with verify) completed successfully"), std::string::npos) << run.err;
    board.OnTarget([&](sim::Msp430Target& t) {
        EXPECT_EQ(t.State(), sim::Msp430State::Program) << "left powered and running";
        EXPECT_EQ(t.ProgramCounter(), start.address);
        EXPECT_EQ(t.Dump(0x0240, RamCode.size()), RamCode);
        EXPECT_EQ(t.Dump(0x0230, 0x10), std::vector<uint8_t>(0x10, 0x5C)) << "RAM below the program as it was";
        EXPECT_EQ(t.Dump(0x024C, 0x24), std::vector<uint8_t>(0x24, 0x5C)) << "RAM above the program as it was";
    });

    // Again, for scripts: the same session with --json says where the program was started.
    const SplitRun json = VantorSplit(board.Options() + "--json run " + start.options + path);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // For the StartOption row this looks for ,"started":{"address":"0244","from":"--start"}.
    EXPECT_NE(json.out.find(std::string(",\"started\":{\"address\":\"") + Hex4(start.address) + "\",\"from\":\"" +
                            start.origin + "\"}"),
              std::string::npos)
        << json.out;
}

// Crosses the start rows with both wirings: 4 rows by 2 give 8 cases, the adapter first for each
// row.
std::vector<RunCase> RunCases()
{
    std::vector<RunCase> cases;
    for (const Start& start : Starts)
        for (const bool direct : {false, true})
            cases.push_back({start, direct});
    return cases;
}

// The wiring is part of the name because each row occurs twice and GoogleTest requires unique
// names, as in LowestAddressAdapter and LowestAddressDirect.
INSTANTIATE_TEST_SUITE_P(Starts, RamProgram, ::testing::ValuesIn(RunCases()), [](const auto& row) {
    return std::string(row.param.start.name) + (row.param.direct ? "Direct" : "Adapter");
});

// Loaders from 1.40 check every write at 0200 and up themselves, RAM included: nothing is read back.
TEST(RamProgramOnLoader140, IsVerifiedByTheLoader)
{
    RamBoard board("F413", false);
    const vantor::test::ScratchFolder scratch("vantor-run-f413");
    const std::string path = scratch / "ram.txt";
    std::ofstream(path) << RamTiTxt;
    const SplitRun run = VantorSplit(board.Options() + "--json run " + path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The first field is what the tool reports about the check; the zero count below backs it,
    // since a read-back would have counted bytes.
    EXPECT_NE(run.out.find("\"verification\":\"loader\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"bytes_read\":0,"), std::string::npos) << run.out;
    board.OnTarget([](sim::Msp430Target& t) {
        EXPECT_EQ(t.ProgramCounter(), 0x0240);
        EXPECT_EQ(t.Dump(0x0240, RamCode.size()), RamCode);
    });
}

struct RunRefusal {
    const char* name;
    const char* file;
    std::string image;
    const char* options;
    // In these rows 7 goes with a fault in the image itself, its start record included, and 2 with
    // a --start that does not fit the image.
    int exitCode;
    const char* message;
};

void PrintTo(const RunRefusal& row, std::ostream* out)
{
    *out << row.name;
}

class RunRefused : public ProgrammingCli, public ::testing::WithParamInterface<RunRefusal> {};

TEST_P(RunRefused, BeforeThePort)
{
    const RunRefusal& row = GetParam();
    const SplitRun run = VantorSplit(Port() + "run " + row.options + File(row.file, row.image));
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    EXPECT_TRUE(board.ReceivedBytes().empty()) << "the port was used";
}

// Usable RAM begins at 021A, not 0200. The stack case writes twelve bytes, 0210-021B, yet the
// message names 0210-0219, because the last two bytes are allowed. Likewise the registers case
// leaves out 0300-0301, which is fine. Address 0241 lies inside the image, so that row fails for
// being odd alone; MSP430 instructions start at even addresses.
INSTANTIATE_TEST_SUITE_P(
    Images, RunRefused,
    ::testing::Values(
        RunRefusal{"Flash", "fw.txt", vantor::test::Firmware, "", 7,
                   "bytes at 1100-1109, FFFE-FFFF (flash): a program for RAM lies in 021A-0BFF; use `vantor program` "
                   "for flash"},
        RunRefusal{"OnTheLoadersStack", "ram.txt", "@0210\n01 02 03 04 05 06 07 08 09 0A 0B 0C\nq\n", "", 7,
                   "bytes at 0210-0219 (the bootstrap loader's stack while it writes): a program for RAM lies in "
                   "021A-0BFF"},
        RunRefusal{"RegistersAndBootRom", "ram.txt", "@0120\n80 5A\n@0300\n01 02\n@0C00\n01 02\nq\n", "", 7,
                   "bytes at 0120-0121 (peripheral registers); 0C00-0C01 (boot ROM)"},
        RunRefusal{"StartRecordDisagrees", "ram.hex", RamIntelHex, "--start 0240 ", 2,
                   "the image's start record says 0244 but --start says 0240"},
        RunRefusal{"StartOutsideTheImage", "ram.txt", RamTiTxt, "--start 0300 ", 2,
                   "start address 0300 (--start) holds no byte of the image (0240-024B)"},
        RunRefusal{"OddStart", "ram.txt", RamTiTxt, "--start 0241 ", 2, "start address 0241 (--start) is odd"},
        RunRefusal{"StartRecordOutsideTheImage", "ram.hex",
                   ":0C0240003140000AB240805A2001FF3F0C\n:0400000300000300F6\n:00000001FF\n", "", 7,
                   "start address 0300 (the image's start record) holds no byte of the image (0240-024B)"}),
    [](const auto& row) { return std::string(row.param.name); });

// Loaders up to 1.10 run the patch before every write and read of the session: a program written
// over it would be started half-written in its place. Beside it, the program runs.
TEST(RamProgramOnLoader110, StaysClearOfThePatch)
{
    RamBoard board("F149-1.10", false);
    const vantor::test::ScratchFolder scratch("vantor-run-patch");
    const std::string patch = std::string("--patch ") + VANTOR_SOURCE_DIR + "/sim/patch/sim-patch.txt ";
    const std::string over = scratch / "over.txt";
    std::ofstream(over) << RamTiTxt;  // 0240-024B, inside the sample patch at 0220-0267
    // The board stays in use for the second run below, so that run also shows that a refusal
    // leaves it ready for a session.
    SplitRun run = VantorSplit(board.Options() + patch + "run " + over);
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find("the image's bytes at 0240-024B would overwrite the patch at 0220-0267, which "
                           "bootloader 1.10 runs before every write and read"),
              std::string::npos)
        << run.err;
    board.OnTarget([](sim::Msp430Target& t) {
        EXPECT_NE(t.State(), sim::Msp430State::Program) << "nothing was started";
        // RamTarget filled these bytes with 5C, so finding RamCode here would mean the refused
        // image had been written.
        EXPECT_NE(t.Dump(0x0240, RamCode.size()), RamCode) << "nothing was written";
    });

    const std::string beside = scratch / "beside.txt";
    // Six bytes at 0300-0305, clear of the patch, which ends at 0267.
    std::ofstream(beside) << "@0300\n31 40 00 0A FF 3F\nq\n";
    run = VantorSplit(board.Options() + patch + "run " + beside);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    board.OnTarget([](sim::Msp430Target& t) {
        EXPECT_EQ(t.State(), sim::Msp430State::Program);
        EXPECT_EQ(t.ProgramCounter(), 0x0300);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        EXPECT_EQ(t.Dump(0x0300, 6), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0xFF, 0x3F}));
    });
}

// The real RAM images of the shared corpus (TI's 1.10 patch, replacement loaders): program
// refuses each, naming the ranges other readers find in it; run puts each into RAM and starts it.
struct CorpusFile {
    std::string file;
    // Comma-separated without spaces, each range as four hexadecimal digits, a dash and four more.
    std::string ranges;  // as srec_cat and mspdebug read them
};

// The rows whose every range ends below the information memory.
std::vector<CorpusFile> RamFilesOf(const std::filesystem::path& corpus)
{
    std::vector<CorpusFile> files;
    for (const vantor::test::CorpusRow& row : vantor::test::CorpusRows(corpus)) {
        // Stays true while each range has the form XXXX-XXXX and ends below 1000: 0220-02FF
        // passes, 1100-1101 does not. The length is tested before substr and stoul, so a range of
        // another length, such as one with five-digit addresses, rules the row out without being
        // parsed. An empty ranges field leaves this true.
        bool ram = true;
        std::stringstream ranges(row.ranges);
        for (std::string range; std::getline(ranges, range, ',');)
            ram = ram && range.size() == 9 && std::stoul(range.substr(5), nullptr, 16) < 0x1000;
        if (ram)
            files.push_back({row.file, row.ranges});
    }
    return files;
}

TEST(RamProgramCorpus, RealRamImagesAreRefusedByProgramAndRunByRun)
{
    const std::filesystem::path corpus = vantor::test::SharedCorpus(VANTOR_SOURCE_DIR);
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus (../shared/corpus) is not there";
    const std::vector<CorpusFile> files = RamFilesOf(corpus);
    // Keeps the test from passing with little or nothing checked, should the corpus index or the
    // filter stop yielding files.
    ASSERT_GE(files.size(), 5u);
    for (const CorpusFile& file : files) {
        SCOPED_TRACE(file.file);
        const std::string path = (corpus / "files" / file.file).string();
        std::string ranges = file.ranges;
        // Turns the index's "," into the ", " of the tool's message. The search resumes two
        // characters on, past the comma and the new space; resuming at the comma itself would find
        // it again without end.
        for (size_t at = ranges.find(','); at != std::string::npos; at = ranges.find(',', at + 2))
            ranges.replace(at, 1, ", ");
        // A new board for each file, so the unused-port check and the RAM comparison are not
        // disturbed by the file before.
        RamBoard board("F149", false);
        SplitRun run = VantorSplit(board.Options() + "program " + path);
        EXPECT_EQ(run.exitCode, 7) << run.err;
        EXPECT_NE(run.err.find("bytes in RAM at " + ranges + ": a board keeps nothing there after power-off"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(board.Used());

        run = VantorSplit(board.Options() + "run " + path);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        vantor::imagecheck::CheckedImage image;
        // ReadImageFile returns an empty string on success and the reason otherwise, so comparing
        // with "" puts that reason in the failure text.
        ASSERT_EQ(vantor::imagecheck::ReadImageFile(path, VantorFileTiTxt, {}, image), "");
        board.OnTarget([&](sim::Msp430Target& t) {
            EXPECT_EQ(t.State(), sim::Msp430State::Program);
            // TI-TXT has no start record and no --start is given, so the start is the image's
            // lowest address. This expects each selected file to begin at 0220.
            EXPECT_EQ(t.ProgramCounter(), 0x0220);
            // Compares just the stretches the image holds; the gaps between them are not part of
            // the program. The narrowing to 16 bits below loses nothing, as the selected files end
            // below 1000.
            for (const auto& stretch : image.memory.Runs()) {
                std::vector<uint8_t> expected;
                for (uint32_t i = 0; i < stretch.length; ++i)
                    expected.push_back(image.memory.At(stretch.address + i));
                EXPECT_EQ(t.Dump(static_cast<uint16_t>(stretch.address), stretch.length), expected);
            }
        });
    }
}

}  // namespace
