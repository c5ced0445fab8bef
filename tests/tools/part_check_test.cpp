// An image for another part: refused before the port where the part is named (--part, VANTOR_PART,
// the config file), and against the part the board reports once the unlock has told it, before
// the first write (before the erase where the password is known), on the simulated board through
// the real serial port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/cli_support.h"

namespace {

using vantor::test::Firmware;
using vantor::test::ProgrammingCli;
using vantor::test::SplitRun;
using vantor::test::Vantor;
using vantor::test::VantorSplit;

// A firmware for the 32 KB parts (F2274 and its kind): code at 8000 and the reset vector.
const char* const SmallFirmware = "@8000\n31 40 00 06 B2 40 80 5A 20 01\n@FFFE\n00 80\nq\n";

struct NamedPartRefusal {
    const char* name;
    const char* settings;  // shell words before the program: environment, or nothing
    const char* options;   // vantor's options
    const char* command;
    const char* image;
    const char* message;
    int exitCode;
};

void PrintTo(const NamedPartRefusal& row, std::ostream* out)
{
    *out << row.name;
}

class PartNamedBeforeThePort : public ProgrammingCli, public ::testing::WithParamInterface<NamedPartRefusal> {};

TEST_P(PartNamedBeforeThePort, RefusesWithNothingOnTheWire)
{
    const NamedPartRefusal& row = GetParam();
    std::filesystem::create_directories(dir / "config" / "vantor");
    std::ofstream(dir / "config" / "vantor" / "config") << "part = F2274\n";
    const std::string image = *row.image == '\0' ? "" : File("fw.txt", row.image);
    const std::string prefix = std::string("XDG_CONFIG_HOME=") + (dir / "config").string() + " " + row.settings;
    const std::vector<uint8_t> before = Dump(0, 0x10000);
    const SplitRun run = VantorSplit(Port() + row.options + " " + row.command + " " + image, prefix);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    EXPECT_TRUE(board.ReceivedBytes().empty()) << "the port was used";
    EXPECT_EQ(Dump(0, 0x10000), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PartNamedBeforeThePort,
    ::testing::Values(
        NamedPartRefusal{"ProgramForTheF2274", "", "--part F2274", "program", Firmware,
                         "fw.txt: the image has bytes at 1100-1109 where the F2274 has no memory (--part F2274)", 7},
        NamedPartRefusal{"WriteForTheF413", "", "--part msp430f413", "write", Firmware,
                         "the image has bytes at 1100-1109 where the F413 has no memory (--part msp430f413)", 7},
        NamedPartRefusal{"VerifyForTheF413", "", "--part F413", "verify", Firmware,
                         "1100-1109 where the F413 has no memory", 7},
        NamedPartRefusal{"RamProgramAboveTheRamOfTheF413", "", "--part F413", "run", "@0400\n31 40\nq\n",
                         "the image has bytes at 0400-0401 where the F413 has no memory (--part F413)", 7},
        NamedPartRefusal{"FromTheEnvironment", "VANTOR_PART=F413 ", "", "program", Firmware,
                         "where the F413 has no memory (VANTOR_PART=F413)", 7},
        NamedPartRefusal{"FromTheConfigFile", "", "", "program", Firmware,
                         "where the F2274 has no memory (part = F2274 in ", 7},
        NamedPartRefusal{"UnknownPart", "", "--part F1499", "program", Firmware,
                         "--part F1499: no such part (close: F149); `vantor parts` lists the parts known", 2},
        NamedPartRefusal{"UnknownPartFromTheEnvironment", "VANTOR_PART=F22 ", "", "verify", Firmware,
                         "VANTOR_PART=F22: no such part (close: F2232, F2234", 2},
        NamedPartRefusal{"ForACommandWithoutImage", "", "--part F149", "info", "",
                         "--part is for the commands that write or compare an image", 2}),
    [](const auto& row) { return std::string(row.param.name); });

// A part named as "none" on the command line overrules the environment and the config file.
TEST_F(ProgrammingCli, TakesAnEmptyPartForNone)
{
    const auto run = VantorSplit(Port() + "--part '' program " + File("fw.txt", Firmware), "VANTOR_PART=F2274 ");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dump(0x1100, 2), (std::vector<uint8_t>{0x31, 0x40}));
}

class PartOfTheBoard : public ProgrammingCli {
protected:
    explicit PartOfTheBoard(const char* profile) : ProgrammingCli(profile)
    {
        // An old firmware the refused job must leave alone where it erases nothing.
        OnTarget([](vantor::sim::Msp430Target& t) { t.Load(0x8000, std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}); });
    }
    const vantor::sim::Msp430Statistics Statistics()
    {
        vantor::sim::Msp430Statistics statistics;
        OnTarget([&](vantor::sim::Msp430Target& t) { statistics = t.Statistics(); });
        return statistics;
    }
};

class OnTheF2274 : public PartOfTheBoard {
protected:
    OnTheF2274() : PartOfTheBoard("F2274") {}
};

class OnTheF149 : public PartOfTheBoard {
protected:
    OnTheF149() : PartOfTheBoard("F149") {}
};

// The F149's firmware starts at 1100, where no F22x2/F22x4 has memory: it would have failed as a
// verify mismatch there with the board erased.
TEST_F(OnTheF2274, RefusesAnImageItCannotHoldAfterTheEraseBeforeAnyWrite)
{
    const SplitRun run = VantorSplit(Port() + "program " + File("fw.txt", Firmware));
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find("fw.txt: the image has bytes at 1100-1109 where the F22x2/F22x4 has no memory (the board "
                           "reports F2274); the board was erased, nothing was written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Statistics().bytesProgrammed, 0u);
    EXPECT_GE(Statistics().massErases, 1u);
}

// With the current password the part is told before the erase: the board keeps its firmware.
TEST_F(OnTheF2274, RefusesItBeforeTheEraseWhereThePasswordIsKnown)
{
    const std::vector<uint8_t> before = Dump(0, 0x10000);
    const SplitRun run =
        VantorSplit(Port() + "program --password " + std::string(64, 'F') + " " + File("fw.txt", Firmware));
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find("where the F22x2/F22x4 has no memory (the board reports F2274); nothing was erased or "
                           "written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Statistics().massErases, 0u);
    EXPECT_EQ(Statistics().bytesProgrammed, 0u);
    EXPECT_EQ(Dump(0, 0x10000), before);
}

TEST_F(OnTheF2274, RefusesItBeforeCopyingTheInformationMemory)
{
    std::filesystem::create_directories(dir / "state");
    const SplitRun run = VantorSplit(Port() + "program --keep-info " + File("fw.txt", Firmware),
                                     "XDG_STATE_HOME=" + (dir / "state").string() + " ");
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find("nothing was erased or written"), std::string::npos) << run.err;
    EXPECT_EQ(Statistics().massErases, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "state"));
}

TEST_F(OnTheF2274, RefusesAWriteAndAVerifyItCannotHold)
{
    const std::string image = File("fw.txt", Firmware);
    const SplitRun write = VantorSplit(Port() + "write " + image);
    EXPECT_EQ(write.exitCode, 7) << write.err;
    EXPECT_NE(write.err.find("where the F22x2/F22x4 has no memory (the board reports F2274); nothing was erased or "
                             "written"),
              std::string::npos)
        << write.err;
    EXPECT_EQ(Statistics().bytesProgrammed, 0u);
    // Compared only: told as the map's, with nothing to say of writes. The board's vectors are erased.
    const SplitRun verify = VantorSplit(Port() + "verify --password " + std::string(64, 'F') + " " + image);
    EXPECT_EQ(verify.exitCode, 7) << verify.err;
    EXPECT_NE(verify.err.find("where the F22x2/F22x4 has no memory (the board reports F2274)\n"), std::string::npos)
        << verify.err;
}

// A read-back of the information memory holds segment A as the part keeps it: compared, not refused.
TEST_F(OnTheF2274, ComparesAnImageThatHoldsTheLockedSegment)
{
    const std::string image = (dir / "info.txt").string();
    ASSERT_EQ(Vantor(Port() + "read " + image + " 1000 256").exitCode, 0);
    const SplitRun run = VantorSplit(Port() + "verify --password-file " + image + " " + image);
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// Segment A keeps the factory's calibration, locked: the image may hold it as it is, nothing else.
TEST_F(OnTheF2274, RefusesToChangeTheLockedSegmentA)
{
    const SplitRun changed = VantorSplit(Port() + "write " + File("a.txt", "@10C0\n01 02\nq\n"));
    EXPECT_EQ(changed.exitCode, 7) << changed.err;
    EXPECT_NE(changed.err.find("the image has bytes at 10C0-10C1 in information segment A, which the F22x2/F22x4 "
                               "keeps locked (its calibration data): they differ from what it holds there, and the "
                               "loader cannot change them (the board reports F2274); nothing was erased or written"),
              std::string::npos)
        << changed.err;
    EXPECT_EQ(Statistics().bytesProgrammed, 0u);
    const SplitRun same = VantorSplit(Port() + "--part F2274 write " + File("same.txt", "@10C0\n3C 43\nq\n"));
    EXPECT_EQ(same.exitCode, 0) << same.err;
}

TEST_F(OnTheF2274, ProgramsTheImageOfThePartNamed)
{
    const SplitRun run = VantorSplit(Port() + "--part F2274 program " + File("fw.txt", SmallFirmware));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dump(0x8000, 2), (std::vector<uint8_t>{0x31, 0x40}));
}

// Named the F2274, the board reports F149: refused before anything is written.
TEST_F(OnTheF149, RefusesTheImageOfAnotherPartNamed)
{
    const SplitRun run = VantorSplit(Port() + "--part F2274 program " + File("fw.txt", SmallFirmware));
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find("vantor: --part F2274, but the board reports F149 (F13x/F14x); the board was erased, "
                           "nothing was written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Statistics().bytesProgrammed, 0u);
}

// The chip ID cannot tell an F135 from an F149: an image good for any of its parts goes on.
TEST_F(OnTheF149, ProgramsAnImageAnyPartOfItsChipIdCanHold)
{
    const SplitRun run = VantorSplit(Port() + "program " + File("fw.txt", SmallFirmware));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dump(0x8000, 2), (std::vector<uint8_t>{0x31, 0x40}));
}

TEST(PartList, ListsThePartsWithoutAPort)
{
    const SplitRun all = VantorSplit("parts", "VANTOR_PORT= ");
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find("F149    F149       F13x/F14x              0200-09FF (2 KB)"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("F2619   F26F       F241x/F261x            1100-20FF (4 KB), 2 KB also at 0200-09FF"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("2100-1FFFF (119.75 KB)"), std::string::npos) << all.out;
    const SplitRun some = VantorSplit("parts msp430f14");
    EXPECT_EQ(some.exitCode, 0) << some.err;
    EXPECT_NE(some.out.find("\nF147 "), std::string::npos) << some.out;
    EXPECT_EQ(some.out.find("\nF155 "), std::string::npos) << some.out;
    const SplitRun json = VantorSplit("--json parts F2274");
    EXPECT_EQ(json.out, "{\"parts\":[{\"name\":\"F2274\",\"chip_id\":\"F227\",\"group\":\"F22x2/F22x4\",\"ram\":"
                        "\"0200-05FF\",\"info\":\"1000-10FF\",\"info_segment\":64,\"info_a_locked\":true,\"main\":"
                        "\"8000-FFFF\",\"main_segment\":512}]}\n");
    const SplitRun none = VantorSplit("parts Z80");
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("no part name starts with Z80"), std::string::npos) << none.err;
}

}  // namespace
