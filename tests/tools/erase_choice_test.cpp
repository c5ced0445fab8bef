// program --erase image and --erase main against programmed boards of every profile, through the
// real serial port: what each leaves of the old contents, which checks the loader is asked for,
// and what is refused before the port is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/wired_board.h"
#include "tools/cli_support.h"
#include "vantor_sim/loader_options.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/record.h"

namespace {

using vantor::test::Hex;
using vantor::test::SplitRun;
using vantor::test::TiTxt;
using vantor::test::VantorSplit;
namespace sim = vantor::sim;

constexpr uint8_t OldByte = 0xA5;
constexpr uint8_t OldInfo = 0x5A;

// A board holding an older program in all of its main memory (so its password is 32 x A5) and
// data in its information memory, but where the factory's calibration data lies (segment A of
// the F2xx, which nothing erases).
std::unique_ptr<sim::Msp430Target> ProgrammedTarget(const std::string& profileName)
{
    sim::Msp430Profile profile = *sim::FindMsp430Profile(profileName);
    profile.options = sim::LoaderOptions::AsDocumented();
    auto target = std::make_unique<sim::Msp430Target>(profile);
    const uint32_t main = profile.regions.back().first;
    target->Load(static_cast<uint16_t>(main), std::vector<uint8_t>(0x10000 - main, OldByte));
    const uint32_t infoEnd = profile.lockedSegment ? *profile.lockedSegment : 0x1100;
    target->Load(0x1000, std::vector<uint8_t>(infoEnd - 0x1000, OldInfo));
    return target;
}

const std::string OldPassword = [] {
    std::string text;
    for (int i = 0; i < 32; ++i)
        text += Hex(OldByte, 2);
    return text;
}();

struct Board {
    Board(const std::string& profile, bool directWiring)
        : wired(ProgrammedTarget(profile), directWiring), direct(directWiring)
    {
    }

    SplitRun Vantor(const std::string& arguments)
    {
        return VantorSplit("--port " + wired.Port() + (direct ? " --wiring direct" : "") + " --json " + arguments);
    }
    // The loader's commands, by name, that the board saw.
    size_t Frames(const std::string& name)
    {
        const auto names = wired.Recorded().EventNames(sim::EventKind::Target);
        return static_cast<size_t>(std::count(names.begin(), names.end(), name));
    }

    vantor::test::WiredBoard wired;
    bool direct;
};

using Stretch = vantor::test::ImageRun;

// What the board holds after the image was written over its old contents, where erased is the
// list of [first, last] ranges an erase cleared.
std::vector<uint8_t> Expected(const std::string& profileName, const std::vector<Stretch>& image,
                              const std::vector<std::pair<uint32_t, uint32_t>>& erased)
{
    auto target = ProgrammedTarget(profileName);
    std::vector<uint8_t> memory = target->Dump(0, 0x10000);
    for (const auto& [first, last] : erased)
        std::fill(memory.begin() + first, memory.begin() + last + 1, 0xFF);
    for (const Stretch& run : image)
        std::copy(run.bytes.begin(), run.bytes.end(), memory.begin() + run.address);
    return memory;
}

struct Case {
    const char* name;
    const char* profile;
    bool direct;
    bool eraseCheck;  // the loader has the erase check command
};

void PrintTo(const Case& row, std::ostream* os)
{
    *os << row.name;
}

const Case Cases[] = {
    {"F149", "F149", false, false}, {"F169", "F169", false, true},    {"F169Direct", "F169", true, true},
    {"F413", "F413", false, false}, {"F2274", "F2274", false, false}, {"F2274Direct", "F2274", true, false},
};

class EraseChoice : public ::testing::TestWithParam<Case> {
protected:
    EraseChoice() : board(GetParam().profile, GetParam().direct) {}

    std::string File(const std::string& name, const std::vector<Stretch>& runs)
    {
        const std::string path = scratch / name;
        std::ofstream(path) << TiTxt(runs);
        return path;
    }

    Board board;
    vantor::test::ScratchFolder scratch{"vantor-erase-choice"};
};

// Code at E000, a run across the boundary of E200-E3FF and E400-E5FF, and the vectors: five
// segments' worth of fill around them, three segments whose erase must not reach beyond them.
const std::vector<Stretch> Change = {
    {0xE000, {0x31, 0x40, 0x00, 0x0A}},
    {0xE3FE, {0x11, 0x22, 0x33, 0x44}},
    {0xFFFE, {0x00, 0xE0}},
};

TEST_P(EraseChoice, ImageErasesOnlyItsSegments)
{
    const std::string log = scratch / "boards.log";
    const SplitRun run = board.Vantor("--log " + log + " program --erase image --password " + OldPassword + " " +
                                      File("new.txt", Change));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream logFile(log);
    const std::string line((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(line.find(" erase=image segments=E000-E1FF,E200-E3FF,E400-E5FF,FE00-FFFF "), std::string::npos) << line;
    EXPECT_EQ(
        board.wired.Dump(0, 0x10000),
        Expected(GetParam().profile, Change, {{0xE000, 0xE1FF}, {0xE200, 0xE3FF}, {0xE400, 0xE5FF}, {0xFE00, 0xFFFF}}));
    EXPECT_NE(run.out.find("\"erase\":{\"choice\":\"image\",\"segments\":[\"E000-E1FF\",\"E200-E3FF\",\"E400-E5FF\","
                           "\"FE00-FFFF\"],\"erase_checked\":" +
                           std::string(GetParam().eraseCheck ? "true" : "false") + "}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("Board programmed; erased 4 segments: E000-E1FF, E200-E3FF, E400-E5FF, FE00-FFFF"),
              std::string::npos)
        << run.err;
    // Where the loader has it, each erased segment is checked before anything is written in it;
    // elsewhere the write's own verification is all there is, and no command the loader lacks is sent.
    EXPECT_EQ(board.Frames("segment erase"), 4u);
    EXPECT_EQ(board.Frames("erase check"), GetParam().eraseCheck ? 4u : 0u);
    EXPECT_EQ(board.Frames("mass erase"), 0u);
}

TEST_P(EraseChoice, MainKeepsTheInformationMemory)
{
    const std::string old = File("old.txt", {{0xFFE0, std::vector<uint8_t>(32, OldByte)}});
    const SplitRun run = board.Vantor("program --erase main --password-file " + old + " " + File("new.txt", Change));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const uint32_t main = sim::FindMsp430Profile(GetParam().profile)->regions.back().first;
    EXPECT_EQ(board.wired.Dump(0, 0x10000), Expected(GetParam().profile, Change, {{main, 0xFFFF}}));
    EXPECT_NE(run.out.find("\"erase\":{\"choice\":\"main\"}"), std::string::npos) << run.out;
    EXPECT_EQ(board.Frames("mass erase"), 0u);
}

// A wrong password is refused before anything is erased (a 1.x loader), or answered by the 2.x
// loader's own erase of all of the flash, which the run says may have happened.
TEST_P(EraseChoice, WrongPasswordErasesNoSegment)
{
    const SplitRun run = board.Vantor("program --erase image --blank " + File("new.txt", Change));
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_EQ(board.Frames("segment erase"), 0u);
    const bool secondLoader = std::string(GetParam().profile) == "F2274";
    if (!secondLoader) {
        EXPECT_EQ(board.wired.Dump(0, 0x10000), Expected(GetParam().profile, {}, {}));
    }
    EXPECT_NE(run.err.find("this part's flash may now be erased"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Profiles, EraseChoice, ::testing::ValuesIn(Cases),
                         [](const auto& row) { return std::string(row.param.name); });

// Segment A of the F2xx keeps its calibration data through every erase: an image that writes
// there is refused once the part is known, before anything is erased or written.
TEST(EraseImage, SegmentAOfTheF2xxIsRefusedBeforeAnyErase)
{
    Board board("F2274", false);
    const vantor::test::ScratchFolder scratch("vantor-segment-a");
    const std::string image = scratch / "cal.txt";
    std::ofstream(image) << TiTxt({{0x10C0, {0x01, 0x02}}, {0xFFFE, {0x00, 0xE0}}});
    const std::vector<uint8_t> before = board.wired.Dump(0, 0x10000);
    const SplitRun run = board.Vantor("program --erase image --password " + OldPassword + " " + image);
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find("bytes at 10C0-10C1 in information segment A"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was erased or written"), std::string::npos) << run.err;
    EXPECT_EQ(board.Frames("segment erase"), 0u);
    EXPECT_EQ(board.wired.Dump(0, 0x10000), before);
}

// The 1.60 loader checks all of the information memory after an erase of one of its segments and
// refuses the frame when the other segment holds data (SLAU319 2.4.4.5); the segment's own erase
// check then tells that it was erased.
TEST(EraseImage, InformationSegmentBesideOneThatHoldsData)
{
    Board board("F169", false);
    const vantor::test::ScratchFolder scratch("vantor-info-segment");
    const std::string image = scratch / "info.txt";
    const std::vector<Stretch> runs = {{0x1000, {0x0A, 0x0B}}, {0xFFFE, {0x00, 0xE0}}};
    std::ofstream(image) << TiTxt(runs);
    const SplitRun run = board.Vantor("program --erase image --password " + OldPassword + " " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(board.wired.Dump(0, 0x10000), Expected("F169", runs, {{0x1000, 0x107F}, {0xFE00, 0xFFFF}}));
    EXPECT_EQ(board.Frames("erase check"), 2u);
}

// A blank part takes the erased password, and says so with --blank.
TEST(EraseImage, BlankPart)
{
    vantor::test::WiredBoard wired(std::make_unique<sim::Msp430Target>(*sim::FindMsp430Profile("F149")), false);
    const vantor::test::ScratchFolder scratch("vantor-blank");
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << TiTxt(Change);
    const SplitRun run = VantorSplit("--port " + wired.Port() + " program --erase image --blank " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(wired.Dump(0xE000, 4), Change[0].bytes);
}

// Combinations that make no sense, and segment erases without the password they need: usage
// errors, and no byte reaches the board.
struct Refusal {
    const char* name;
    const char* options;
    bool infoImage;    // the image has bytes in the information memory
    const char* text;  // part of the message
};

void PrintTo(const Refusal& row, std::ostream* os)
{
    *os << row.name;
}

class EraseRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(EraseRefusal, BeforeThePort)
{
    Board board("F149", false);
    const vantor::test::ScratchFolder scratch("vantor-erase-refusal");
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << TiTxt(GetParam().infoImage ? std::vector<Stretch>{{0x1040, {1, 2}}, {0xFFFE, {0x00, 0xE0}}}
                                                       : Change);
    std::string options = GetParam().options;
    if (const auto at = options.find("OLD"); at != std::string::npos)
        options.replace(at, 3, OldPassword);
    const SplitRun run = board.Vantor("program " + options + " " + image);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().text), std::string::npos) << run.err;
    EXPECT_FALSE(board.wired.Used());
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, EraseRefusal,
    ::testing::Values(
        Refusal{"ImageWithoutPassword", "--erase image", false, "--erase image erases once the loader is unlocked"},
        Refusal{"MainWithoutPassword", "--erase main", false, "--erase main erases once the loader is unlocked"},
        Refusal{"ImageKeepingInfo", "--erase image --keep-info --password OLD", false, "leave out --keep-info"},
        Refusal{"MainKeepingInfo", "--erase main --keep-info --password OLD", false,
                "--erase main keeps the information memory by itself"},
        Refusal{"BlankWithMassErase", "--blank", false, "--blank is for --erase image or main"},
        Refusal{"BlankAndPassword", "--erase image --blank --password OLD", false, "give --blank or the password"},
        Refusal{"MainOverInformationBytes", "--erase main --password OLD", true,
                "--erase main keeps the information memory, and the image has bytes there, at 1040-1041"},
        Refusal{"UnknownChoice", "--erase segments --password OLD", false, "--erase"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
