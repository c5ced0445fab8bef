// vantor on loaders that keep TI's documented rules (the simulator's strict and documented
// options all on), on every profile, through the adapter and through direct DTR/RTS wiring: it
// programs, writes over programmed flash at odd edges, verifies and reads back byte-exact, and
// uses what each loader offers (its own verification of every write, the erase check, a faster
// line) without ever claiming more than the loader checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>
#include <tuple>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/wired_board.h"
#include "tools/cli_support.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/loader_options.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/rfc2217_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vantor::test::Hex;
using vantor::test::SplitRun;
using vantor::test::TiTxt;
using vantor::test::VantorSplit;
namespace sim = vantor::sim;

// A device that already holds an older program, as one being programmed anew does; with
// vectorsErased the state a program run stopped before its last frames leaves (the vectors come
// last): the vectors erased, the rest of the old program still there.
std::unique_ptr<sim::Msp430Target> ProgrammedTarget(const char* profileName, bool vectorsErased = false)
{
    sim::Msp430Profile profile = *sim::FindMsp430Profile(profileName);
    profile.options = sim::LoaderOptions::AsDocumented();
    auto target = std::make_unique<sim::Msp430Target>(profile);
    const sim::MemoryRegion& flash = profile.regions.back();
    target->Load(static_cast<uint16_t>(flash.first), std::vector<uint8_t>(0x10000 - flash.first, 0xA5));
    if (vectorsErased)
        target->Load(0xFFE0, std::vector<uint8_t>(32, 0xFF));
    return target;
}

// The board behind the port, holding an older program.
class AnyBoard : public vantor::test::WiredBoard {
public:
    AnyBoard(const char* profile, bool direct, sim::LineWiring wiring = {}, bool vectorsErased = false)
        : WiredBoard(ProgrammedTarget(profile, vectorsErased), direct, wiring)
    {
    }
};

std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
        text += Hex(byte, 2);
    return text;
}

std::vector<uint8_t> Pattern(uint32_t start, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((start + i * 7 + i / 13) & 0x7F);  // never 0xFF
    return bytes;
}

using Block = vantor::test::ImageRun;

struct Loader {
    const char* profile;
    uint32_t flash;      // where main flash starts
    bool needsPatch;     // loaders up to 1.10
    const char* verify;  // the verification a program gets by default
    int baud;            // the rate direct wiring reaches
};

struct Case {
    Loader loader;
    bool direct;
};

void PrintTo(const Case& row, std::ostream* os)
{
    *os << row.loader.profile << (row.direct ? " direct" : " adapter");
}

const Loader Loaders[] = {
    {"F149", 0x1100, false, "readback", 9600}, {"F149-1.10", 0x1100, true, "readback", 9600},
    {"F413", 0xE000, false, "loader", 9600},   {"F169", 0x1100, false, "loader", 38400},
    {"F2274", 0x8000, false, "loader", 38400},
};

class RealLoaders : public ::testing::TestWithParam<Case> {
protected:
    RealLoaders() : board(GetParam().loader.profile, GetParam().direct) {}

    std::string File(const std::string& name, const std::string& text)
    {
        const auto path = scratch / name;
        std::ofstream(path) << text;
        return path;
    }
    SplitRun Vantor(const std::string& arguments)
    {
        std::string options = "--port " + board.Port() + " --json ";
        if (GetParam().direct)
            options += "--wiring direct ";
        if (GetParam().loader.needsPatch)
            options += std::string("--patch ") + VANTOR_SOURCE_DIR + "/sim/patch/sim-patch.txt ";
        return VantorSplit(options + arguments);
    }

    AnyBoard board;
    vantor::test::ScratchFolder scratch{"vantor-loaders"};
};

TEST_P(RealLoaders, ProgramWriteAtOddEdgesVerifyAndReadBackByteExact)
{
    const Loader& loader = GetParam().loader;
    const uint32_t s = loader.flash;
    // Program: a long run, a blank stretch the erase must account for, a run at an odd start with
    // an odd end, and the reset vector (the board's password stays the erased one elsewhere).
    const std::vector<Block> first = {{s, Pattern(s, 600)},
                                      {s + 0x300, std::vector<uint8_t>(248, 0xFF)},
                                      {s + 0x501, Pattern(s + 0x501, 4)},
                                      {0xFFFE, {0x00, static_cast<uint8_t>(s >> 8)}}};
    const std::string a = File("a.txt", TiTxt(first));
    SplitRun run = Vantor("program " + a);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("\"verification\":\"") + loader.verify + "\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"baud\":" + std::to_string(GetParam().direct ? loader.baud : 9600)), std::string::npos)
        << run.out;
    EXPECT_EQ(board.Dump(static_cast<uint16_t>(s), 600), Pattern(s, 600));
    std::vector<uint8_t> odd = {0xFF};
    const auto own = Pattern(s + 0x501, 4);
    odd.insert(odd.end(), own.begin(), own.end());
    odd.push_back(0xFF);
    EXPECT_EQ(board.Dump(static_cast<uint16_t>(s + 0x500), 6), odd) << "the odd run where it belongs, erased beside";

    // Write without erase, at odd edges beside the bytes just programmed: the words are filled
    // with the target's own bytes, which a loader that verifies its writes would refuse as 0xFF.
    const std::vector<Block> second = {{s + 0x500, {0x5A}}, {s + 0x505, {0x11, 0x22, 0x33}}};
    const std::string b = File("b.txt", TiTxt(second));
    run = Vantor("write --password-file " + a + " " + b);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<uint8_t> expected = {0x5A};
    expected.insert(expected.end(), own.begin(), own.end());
    expected.insert(expected.end(), {0x11, 0x22, 0x33, 0xFF});
    EXPECT_EQ(board.Dump(static_cast<uint16_t>(s + 0x500), 9), expected);

    run = Vantor("verify " + a);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    run = Vantor("read-memory --password-file " + a + " " + Hex(s + 0x501, 4) + " 7");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"bytes\":\"" + HexBytes({expected.begin() + 1, expected.begin() + 8}) + "\""),
              std::string::npos)
        << run.out;
}

TEST_P(RealLoaders, WrongPasswordIsARefusal)
{
    const SplitRun run = Vantor("info --password " + std::string(64, '0'));
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_NE(run.out.find("\"result\":\"refused\""), std::string::npos) << run.out;
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Loader& loader : Loaders)
        for (const bool direct : {false, true})
            cases.push_back({loader, direct});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Profiles, RealLoaders, ::testing::ValuesIn(AllCases()), [](const auto& row) {
    std::string name = std::string(row.param.loader.profile) + (row.param.direct ? "Direct" : "Adapter");
    for (char& c : name)
        if (c == '-' || c == '.')
            c = '_';
    return name;
});

// A 1.40 loader checks every write itself; --verify readback still reads each frame back.
TEST(LoaderVerification, ReadbackOnRequest)
{
    AnyBoard board("F413", false);
    const vantor::test::ScratchFolder scratch("vantor-readback");
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << TiTxt({{0xE000, Pattern(0xE000, 500)}});
    for (const auto& [option, verification, read] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"", "loader", "\"bytes_read\":0,"}, {"--verify readback ", "readback", "\"bytes_read\":500,"}}) {
        const SplitRun run = VantorSplit("--port " + board.Port() + " --json program " + option + image);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\"verification\":\"" + verification + "\""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(read), std::string::npos) << run.out;
    }
}

// The F413 needs 200 ms of mass erase in all, more than one erase gives. mass-erase says done only
// when the flash is erased, and program leaves no old byte under the new image, also on a board
// whose vectors alone are erased (where the erased device's password is right after one erase).
struct EraseCase {
    const char* name;
    const char* profile;
    bool vectorsErased;
};

void PrintTo(const EraseCase& row, std::ostream* os)
{
    *os << row.name;
}

class ErasedWhenSaid : public ::testing::TestWithParam<EraseCase> {
protected:
    ErasedWhenSaid() : board(GetParam().profile, false, {}, GetParam().vectorsErased) {}
    uint32_t Flash() const { return sim::FindMsp430Profile(GetParam().profile)->regions.back().first; }

    AnyBoard board;
    vantor::test::ScratchFolder scratch{"vantor-erase"};
};

TEST_P(ErasedWhenSaid, MassErase)
{
    const SplitRun run = VantorSplit("--port " + board.Port() + " mass-erase");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const uint32_t flash = Flash();
    EXPECT_EQ(board.Dump(static_cast<uint16_t>(flash), 0x10000 - flash), std::vector<uint8_t>(0x10000 - flash, 0xFF));
}

TEST_P(ErasedWhenSaid, Program)
{
    const uint32_t flash = Flash();
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << TiTxt({{flash, Pattern(flash, 300)}, {0xFFFE, {0x00, static_cast<uint8_t>(flash >> 8)}}});
    const SplitRun run = VantorSplit("--port " + board.Port() + " program " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<uint8_t> expected(0x10000 - flash, 0xFF);
    const auto code = Pattern(flash, 300);
    std::copy(code.begin(), code.end(), expected.begin());
    expected[0xFFFE - flash] = 0x00;
    expected[0xFFFF - flash] = static_cast<uint8_t>(flash >> 8);
    EXPECT_EQ(board.Dump(static_cast<uint16_t>(flash), 0x10000 - flash), expected);
}

INSTANTIATE_TEST_SUITE_P(Boards, ErasedWhenSaid,
                         ::testing::Values(EraseCase{"F413Programmed", "F413", false},
                                           EraseCase{"F413VectorsErased", "F413", true},
                                           EraseCase{"F149VectorsErased", "F149", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// The erased device's password that tells the part is all mass-erase sends after the erase: a
// loader up to 1.10 needs no patch for it.
TEST(MassEraseCli, NeedsNoPatchOnAnOldLoader)
{
    AnyBoard board("F149-1.10", false);
    const SplitRun run = VantorSplit("--port " + board.Port() + " mass-erase");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(board.Dump(0x1100, 0xEF00), std::vector<uint8_t>(0xEF00, 0xFF));
}

// The pins as the simulator saw them: TI's entry sequence before the loader's first byte, the
// plain reset (RST pulsed with TEST low) after the program, for each cable vantor is told of.
TEST(DirectWiringCli, DrivesTheCableItIsToldOf)
{
    const struct {
        const char* wiring;
        sim::LineConvention convention;
        bool invertReset, invertTest, swapLines;
    } cables[] = {
        {"direct", sim::LineConvention::TiReference, false, false, false},
        {"direct,ti", sim::LineConvention::TiReference, false, false, false},
        {"direct,ttl", sim::LineConvention::Ttl, false, false, false},
        {"direct,ttl,invert-reset", sim::LineConvention::Ttl, true, false, false},
        {"direct,invert-test", sim::LineConvention::TiReference, false, true, false},
        {"direct,swap-lines", sim::LineConvention::TiReference, false, false, true},
    };
    for (const auto& cable : cables) {
        sim::LineWiring wiring;
        wiring.convention = cable.convention;
        wiring.invertReset = cable.invertReset;
        wiring.invertTest = cable.invertTest;
        wiring.swapLines = cable.swapLines;
        AnyBoard board("F169", true, wiring);
        const vantor::test::ScratchFolder scratch("vantor-cable");
        const std::string image = scratch / "fw.txt";
        std::ofstream(image) << TiTxt({{0x1100, Pattern(0x1100, 64)}, {0xFFFE, {0x00, 0x11}}});
        const SplitRun run = VantorSplit("--port " + board.Port() + " --wiring " + cable.wiring + " program " + image);
        ASSERT_EQ(run.exitCode, 0) << cable.wiring << "\n" << run.err;
        std::vector<std::string> pins;
        for (const auto& event : board.Recorded().Events())
            if (event.kind == sim::EventKind::Dtr || event.kind == sim::EventKind::Rts)
                pins.push_back(event.detail);
        const std::vector<std::string> entry = {"RST low",   "TEST high", "TEST low",
                                                "TEST high", "RST high",  "TEST low"};
        const std::vector<std::string> reset = {"RST low", "RST high"};
        ASSERT_GE(pins.size(), entry.size() + reset.size()) << cable.wiring;
        EXPECT_TRUE(std::search(pins.begin(), pins.end(), entry.begin(), entry.end()) != pins.end()) << cable.wiring;
        EXPECT_TRUE(std::equal(reset.begin(), reset.end(), pins.end() - 2)) << cable.wiring << ": ends with the reset";
        EXPECT_EQ(board.Direct().Mode(), sim::TargetMode::Application) << cable.wiring << ": left running";
        EXPECT_EQ(board.Dump(0x1100, 64), Pattern(0x1100, 64)) << cable.wiring;
    }
}

// A board lost after the erase: the command that program --keep-info gives to write the
// information memory back must reach the board through the same cable at the same rate.
TEST(DirectWiringCli, KeepInfoRestoreCommandGoesThroughTheSameCable)
{
    sim::LineWiring wiring;
    wiring.convention = sim::LineConvention::Ttl;
    wiring.swapLines = true;
    AnyBoard board("F2274", true, wiring);
    const std::vector<uint8_t> userData = Pattern(0x1000, 0xC0);
    auto onTarget = [&](const std::function<void(sim::Msp430Target&)>& use) {
        board.Direct().WithTarget([&](sim::Target& t) { use(static_cast<sim::Msp430Target&>(t)); });
    };
    onTarget([&](sim::Msp430Target& t) {
        t.Load(0x1000, userData);
        sim::BslFaults faults;
        // Frames: password, identity, rate change, two reads of the information memory, the mass
        // erase; from the erased board's password on, the target is silent.
        faults.silentFromFrame = 7;
        t.SetFaults(faults);
    });
    const std::vector<uint8_t> before = board.Dump(0x1000, 256);
    const vantor::test::ScratchFolder scratch("vantor-keep-info");
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << TiTxt({{0x8000, Pattern(0x8000, 64)}, {0xFFFE, {0x00, 0x80}}});
    const std::string log = scratch / "production.log";
    std::string oldPassword;  // the vectors of the program the board holds; after the erase, 32 x FF
    for (int i = 0; i < 32; ++i)
        oldPassword += "A5";
    const SplitRun run = VantorSplit("--port " + board.Port() + " --wiring direct,ttl,swap-lines --baud 19200 --log " +
                                     log + " program --keep-info --password " + oldPassword + " " + image);
    ASSERT_EQ(run.exitCode, 4) << run.err;
    const std::string marker = "; restore it with: ";
    const size_t at = run.err.find(marker);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string command = run.err.substr(at + marker.size(), run.err.find('\n', at) - at - marker.size());
    EXPECT_EQ(command.rfind("vantor --port " + board.Port() + " --baud 19200 --wiring direct,ttl,swap-lines write " +
                                (scratch.Path() / "info-").string(),
                            0),
              0u)
        << command;
    EXPECT_EQ(board.Dump(0x1000, 0xC0), std::vector<uint8_t>(0xC0, 0xFF)) << "erased";

    onTarget([](sim::Msp430Target& t) { t.SetFaults({}); });
    const SplitRun restore = VantorSplit(command.substr(std::string("vantor ").size()));
    ASSERT_EQ(restore.exitCode, 0) << command << "\n" << restore.err;
    EXPECT_EQ(board.Dump(0x1000, 256), before);
}

// Stopped inside the reset pulse, the lines stay where they were: the text must not say the
// loader holds the target, and gives the command that starts its program on the same cable.
TEST(DirectWiringCli, InterruptDuringTheResetSaysTheTargetMayBeHeldInReset)
{
    AnyBoard board("F169", true);
    const vantor::test::ScratchFolder scratch("vantor-reset-stop");
    const std::string err = scratch / "stderr";
    const std::string port = board.Port();
    std::vector<std::string> arguments = {VANTOR_PROGRAM, "--port", port, "--wiring", "direct", "reset"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VANTOR_PROGRAM, &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    auto resetLow = [&] {
        for (const auto& event : board.Recorded().Events())
            if (event.kind == sim::EventKind::Dtr && event.detail == "RST low")
                return true;
        return false;
    };
    // The pulse and the program's start time after it are one step of about 270 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!resetLow() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(resetLow()) << "the reset pulse never began";
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(WEXITSTATUS(status), 130) << text;
    EXPECT_NE(text.find("reset: interrupted by SIGINT"), std::string::npos) << text;
    EXPECT_NE(text.find("the target may be held in reset; vantor --port " + port + " --wiring direct reset starts"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("left in its bootstrap loader"), std::string::npos) << text;
}

TEST(DirectWiringCli, RefusesWhatTheWiringCannotDo)
{
    for (const std::string arguments :
         {"--wiring direct identify", "--wiring direct power on", "--wiring direct signal", "--wiring direct,foo info",
          "--wiring direct --baud 57600 info", "--wiring direct,ti,ttl info"}) {
        const SplitRun run = VantorSplit("--port /dev/null --json " + arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.err;
        EXPECT_NE(run.out.find("\"result\":\"usage\""), std::string::npos) << arguments << "\n" << run.out;
    }
}

}  // namespace
