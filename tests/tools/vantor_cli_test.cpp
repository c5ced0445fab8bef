// The vantor program as a user runs it, against the simulator in this process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "simulated_board.h"

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

ProgramRun Vantor(const std::string& arguments)
{
    const std::string command = std::string(VANTOR_PROGRAM) + " " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        run.output += buffer.data();
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
        {"--port " + board.Path() + " identify", 4, "identify failed: Unable to communicate with adapter"},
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
    EXPECT_TRUE(board.adapter.Recorded().WaitForEvent(vantor::sim::EventKind::Mode, "bootloader", std::chrono::seconds(5)));
    board.ClearRecords();
    run = Vantor("--port " + board.Path() + " reset");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(board.adapter.Recorded().WaitForEvent(vantor::sim::EventKind::Mode, "application", std::chrono::seconds(5)));
    EXPECT_EQ(board.adapter.Mode(), vantor::sim::TargetMode::Application) << "left running after the program ends";
    run = Vantor("--port " + board.Path() + " power off");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(board.adapter.SupplyOn());
    run = Vantor("--port " + board.Path() + " power on");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(board.adapter.SupplyOn());
}

}  // namespace
