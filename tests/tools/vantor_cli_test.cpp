// The vantor program as a user runs it, against the simulator in this process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cli_support.h"

namespace {

using vantor::test::Firmware;
using vantor::test::ProgrammingCli;
using vantor::test::ProgramRun;
using vantor::test::SplitRun;
using vantor::test::Vantor;
using vantor::test::VantorSplit;

TEST(VantorCli, IdentifiesTheAdapter)
{
    vantor::test::SimulatedBoard board;
    const ProgramRun run = Vantor("--port " + board.Path() + " identify");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Accessing adapter\nAdapter ready\nAdapter version 2.3, serial number 12345678\n"),
              std::string::npos)
        << run.output;
}

TEST(VantorCli, ExitCodesTellWhatWentWrong)
{
    vantor::test::SimulatedBoard board;
    board.adapter.SetFault(vantor::sim::IdentificationFault::NoAnswer);
    const struct {
        std::string arguments;
        int exitCode;
        const char* text;
    } cases[] = {
        {"identify", 2, "no port given"},
        {"--port " + board.Path() + " frobnicate", 2, "subcommand"},
        {"--port /dev/vantor-no-such-port identify", 3, "Couldn't open /dev/vantor-no-such-port"},
        {"--port " + board.Path() + " identify", 4, "vantor: identify adapter: Unable to communicate with adapter"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Vantor(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
    }
}

TEST(VantorCli, StartsTheBootloaderAndResetsTheTarget)
{
    vantor::test::SimulatedBoard board;
    ProgramRun run = Vantor("--port " + board.Path() + " start-bootloader");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Initializing target\nTarget initialized\n"), std::string::npos) << run.output;
    // Closing the port powers the target down, so look at what it went through.
    EXPECT_TRUE(
        board.adapter.Recorded().WaitForEvent(vantor::sim::EventKind::Mode, "bootloader", std::chrono::seconds(5)));
    board.ClearRecords();
    run = Vantor("--port " + board.Path() + " reset");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(
        board.adapter.Recorded().WaitForEvent(vantor::sim::EventKind::Mode, "application", std::chrono::seconds(5)));
    EXPECT_EQ(board.adapter.Mode(), vantor::sim::TargetMode::Application) << "left running after the program ends";
    run = Vantor("--port " + board.Path() + " power off");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(board.adapter.SupplyOn());
    run = Vantor("--port " + board.Path() + " power on");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(board.adapter.SupplyOn());
}

TEST_F(ProgrammingCli, ProgramsVerifiesAndLogsTheBoard)
{
    const std::string image = File("fw.txt", Firmware);
    const std::string log = (dir / "production.log").string();
    ProgramRun run = Vantor(Port() + "--log " + log + " program " + image);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Target F149, bootloader v 1.30"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Board programmed"), std::string::npos) << run.output;
    EXPECT_EQ(Dump(0x1100, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A}));
    EXPECT_EQ(Dump(0xFFFE, 2), (std::vector<uint8_t>{0x00, 0x11}));

    run = Vantor(Port() + "--json --log " + log + " verify " + image);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("\"command\":\"verify\",\"port\":\"" + board.Path() + "\",\"result\":\"ok\""),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\"target\":{\"processor\":\"F149\",\"bootloader\":\"1.30\"}"), std::string::npos);

    std::ifstream in(log);
    std::string first;
    std::string second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_NE(first.find(" port=" + board.Path() + " adapter=12345678 target=F149 bootloader=1.30 image=" + image +
                         " sha256="),
              std::string::npos)
        << first;
    EXPECT_NE(first.find(" result=ok duration="), std::string::npos) << first;
    EXPECT_NE(second.find(" result=ok "), std::string::npos) << second;
}

TEST_F(ProgrammingCli, KeepInfoLeavesTheInformationMemoryAsItWas)
{
    std::vector<uint8_t> calibration(256);
    for (size_t i = 0; i < calibration.size(); ++i)
        calibration[i] = static_cast<uint8_t>(i ^ 0x5A);
    OnTarget([&](vantor::sim::Msp430Target& t) {
        t.Load(0x1000, calibration);
        t.Load(0x1100, std::vector<uint8_t>(16, 0x00));  // old firmware, to be replaced
    });
    const std::string image = File("fw.txt", Firmware);
    // The copy kept while the board's own is erased goes to the user's state folder.
    const std::string state = "XDG_STATE_HOME=" + dir.string() + " ";
    const SplitRun run = VantorSplit(Port() + "program --keep-info " + image, state);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dump(0x1000, 256), calibration);
    EXPECT_EQ(Dump(0x1100, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A})) << "main flash reprogrammed";
    EXPECT_EQ(Dump(0x110A, 2), (std::vector<uint8_t>{0xFF, 0xFF})) << "and erased beyond the image";

    const ProgramRun plain = Vantor(Port() + "program " + image);
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_EQ(Dump(0x1000, 2), (std::vector<uint8_t>{0xFF, 0xFF})) << "without it the erase takes the calibration";
}

TEST_F(ProgrammingCli, ExitCodesFollowTheSimulatorsFaults)
{
    const std::string image = File("fw.txt", Firmware);
    const std::string broken = File("broken.txt", "@1100\n31 4G\nq\n");
    ASSERT_EQ(Vantor(Port() + "program " + image).exitCode, 0);
    OnTarget([](vantor::sim::Msp430Target& t) { t.Load(0x1102, std::vector<uint8_t>{0x77}); });

    EXPECT_EQ(Vantor(Port() + "verify " + image).exitCode, 6) << "verify mismatch";
    EXPECT_EQ(Vantor(Port() + "info --password " + std::string(64, '0')).exitCode, 5) << "wrong password refused";
    EXPECT_EQ(Vantor(Port() + "program " + broken).exitCode, 7) << "bad image file";
    EXPECT_EQ(Vantor(Port() + "program " + (dir / "missing.txt").string()).exitCode, 7);
    EXPECT_EQ(Vantor(Port() + "program fw.bin").exitCode, 2) << "format unknown";
    EXPECT_EQ(Vantor(Port() + "info --password 12").exitCode, 2);

    vantor::sim::BslFaults silent;
    silent.silent = true;
    OnTarget([&](vantor::sim::Msp430Target& t) { t.SetFaults(silent); });
    const ProgramRun noAnswer = Vantor(Port() + "--json mass-erase");
    EXPECT_EQ(noAnswer.exitCode, 4) << noAnswer.output;
    EXPECT_NE(noAnswer.output.find("\"result\":\"no-answer\""), std::string::npos) << noAnswer.output;
}

TEST_F(ProgrammingCli, MemoryCommandsReadWriteEraseAndReport)
{
    ASSERT_EQ(Vantor(Port() + "mass-erase").exitCode, 0);
    ProgramRun run = Vantor(Port() + "write-bytes 0x2000 DE AD BE EF");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = Vantor(Port() + "read-memory 2000 6");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("2000: DE AD BE EF FF FF"), std::string::npos) << run.output;
    run = Vantor(Port() + "erase-segment 2000");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Dump(0x2000, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    run = Vantor(Port() + "info");
    EXPECT_NE(run.output.find("Target F149, bootloader v 1.30"), std::string::npos) << run.output;
    EXPECT_EQ(Vantor(Port() + "write-bytes 2000 DE AD BE").exitCode, 2) << "odd counts are refused before the port";

    const std::string copy = (dir / "copy.hex").string();
    ASSERT_EQ(Vantor(Port() + "write " + File("w.txt", "@3000\n01 02 03 04\nq\n")).exitCode, 0);
    run = Vantor(Port() + "read " + copy + " 3000 4");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(copy);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), ":0430000001020304C2\r\n:00000001FF\r\n");
}

TEST_F(ProgrammingCli, ReadSavesNothingThatTheLineChanged)
{
    const std::string copy = (dir / "copy.txt").string();
    vantor::sim::BslFaults faults;
    faults.readFault = vantor::sim::ReadFault::BadChecksum;
    faults.readFaultAt = 2;  // the first is the unlock's read of the processor information
    OnTarget([&](vantor::sim::Msp430Target& t) { t.SetFaults(faults); });
    SplitRun run = VantorSplit(Port() + "read " + copy + " 1100 16");
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_NE(run.err.find("vantor: read: Read request failed, checksum at 1100 is "), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(copy));

    // A place the file cannot go is refused before the board is touched.
    board.ClearRecords();
    const std::string fifo = (dir / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, (dir / "no-folder" / "copy.txt").string()}) {
        run = VantorSplit(Port() + "read " + path + " 1100 16");
        EXPECT_EQ(run.exitCode, 7) << run.err;
        EXPECT_NE(run.err.find("vantor: image file " + path + ": "), std::string::npos) << run.err;
    }
    EXPECT_TRUE(board.ReceivedBytes().empty());
}

TEST_F(ProgrammingCli, DataAndResultsOnStdoutStatusOnStderr)
{
    ASSERT_EQ(Vantor(Port() + "write-bytes 2000 DE AD BE EF").exitCode, 0);
    SplitRun run = VantorSplit(Port() + "read-memory 2000 6");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "2000: DE AD BE EF FF FF                                ......\n");
    EXPECT_NE(run.err.find("Target F149, bootloader v 1.30"), std::string::npos) << run.err;

    run = VantorSplit(Port() + "-q read-memory 2000 2");
    EXPECT_EQ(run.out, "2000: DE AD                                            ..\n");
    EXPECT_EQ(run.err, "");

    run = VantorSplit(Port() + "--json read-memory 2000 4");
    EXPECT_EQ(run.out.find("{\"command\":\"read-memory\""), 0u) << run.out;
    EXPECT_NE(run.out.find("\"target\":{\"processor\":\"F149\",\"bootloader\":\"1.30\"}"), std::string::npos);
    EXPECT_NE(run.out.find("\"read\":{\"address\":\"2000\",\"size\":4,\"bytes\":\"DEADBEEF\"}"), std::string::npos)
        << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one JSON line and nothing else";

    const std::string image = File("fw.txt", Firmware);
    run = VantorSplit(Port() + "-q program " + image);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out + run.err, "") << "quiet";
    run = VantorSplit(Port() + "-q verify --password-file " + image + " " + File("other.txt", "@1100\n31 41\nq\n"));
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vantor: verify: Verify failed at address 1101 (target 40, image 41)\n") << "errors stay";
}

TEST(ParallelCli, ProgramsTwoBoardsAtOnce)
{
    vantor::test::SimulatedBoard first({}, std::make_unique<vantor::sim::Msp430Target>());
    vantor::test::SimulatedBoard second({}, std::make_unique<vantor::sim::Msp430Target>());
    const vantor::test::ScratchFolder scratch("vantor-parallel");
    const std::filesystem::path& dir = scratch.Path();
    const std::string image = (dir / "fw.txt").string();
    std::ofstream(image) << Firmware;
    const std::string log = (dir / "production.log").string();
    const ProgramRun run =
        Vantor("--port " + first.Path() + " --port " + second.Path() + " --log " + log + " program " + image);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[" + first.Path() + "] Board programmed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(first.Path() + ": ok"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(second.Path() + ": ok"), std::string::npos) << run.output;
    for (auto* board : {&first, &second}) {
        std::vector<uint8_t> bytes;
        board->adapter.WithTarget(
            [&](vantor::sim::Target& t) { bytes = static_cast<vantor::sim::Msp430Target&>(t).Dump(0x1100, 2); });
        EXPECT_EQ(bytes, (std::vector<uint8_t>{0x31, 0x40}));
    }
    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_NE(line.find(" result=ok "), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 2);
}

TEST_F(ProgrammingCli, ARefusedImageIsRecordedForEveryBoard)
{
    const std::string image = File("bad.txt", "@1100\n31 4G\nq\n");
    const std::string log = (dir / "production.log").string();
    const SplitRun run =
        VantorSplit(Port() + "--port " + board.Path() + "-second --json --log " + log + " program " + image);
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(
        run.out.find("{\"boards\":[{\"command\":\"program\",\"port\":\"" + board.Path() + "\",\"result\":\"image\""),
        0u)
        << run.out;
    EXPECT_NE(run.out.find("],\"exit_code\":7}"), std::string::npos) << run.out;
    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_NE(line.find(" result=image "), std::string::npos) << line;
        EXPECT_NE(line.find("error=\"image_file_" + image + ":_line_2:_"), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 2) << "quotes from the file cannot end the field early";
    }
    EXPECT_EQ(lines, 2);
    EXPECT_TRUE(board.ReceivedBytes().empty());
}

TEST(MainJob, TheReadmeDemoRunsOnThisBuild)
{
    const std::string command = "VANTOR_BUILD_DIR=" + std::string(VANTOR_BUILD_DIR) + " bash " +
                                std::string(VANTOR_SOURCE_DIR) + "/scripts/demo.sh 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("Board programmed"), std::string::npos) << output;
    EXPECT_NE(output.find("Target matches the image"), std::string::npos) << output;
    EXPECT_NE(output.find("== done"), std::string::npos) << output;
}

}  // namespace
