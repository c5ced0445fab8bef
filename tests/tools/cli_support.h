// Running the vantor program as a user does, against a simulated board in this process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/simulated_board.h"
#include "vantor_sim/msp430_target.h"

namespace vantor::test {

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together, in the order written
};

// Runs vantor with the arguments (shell words) and waits for it.
ProgramRun Vantor(const std::string& arguments);

struct SplitRun {
    int exitCode = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};
// As Vantor, with stdout and stderr kept apart; shellPrefix runs first in the same shell (a ulimit,
// say), and arguments may end in a redirection of stdout.
SplitRun VantorSplit(const std::string& arguments, const std::string& shellPrefix = "");

// A board whose target is a simulated MSP430, and a folder for files.
class ProgrammingCli : public ::testing::Test {
protected:
    explicit ProgrammingCli(const char* profile = "F149");

    std::string File(const std::string& name, const std::string& text);
    std::string Port() const { return "--port " + board.Path() + " "; }
    template <typename Use>
    void OnTarget(Use use)
    {
        board.adapter.WithTarget([&](sim::Target& t) { use(static_cast<sim::Msp430Target&>(t)); });
    }
    std::vector<uint8_t> Dump(uint16_t address, size_t count);

    SimulatedBoard board;
    ScratchFolder scratch{"vantor-cli"};
    const std::filesystem::path& dir = scratch.Path();
};

// A small firmware in TI-TXT: code at 1100 and the reset vector.
extern const char* const Firmware;

// value in upper-case hexadecimal with at least digits digits.
std::string Hex(uint32_t value, int digits);

// A stretch of image bytes from address on.
struct ImageRun {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// The runs as a TI-TXT file, 16 bytes a line.
std::string TiTxt(const std::vector<ImageRun>& runs);

}  // namespace vantor::test
