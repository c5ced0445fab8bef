// What each command needs of its command line, refused before the port is opened: several ports
// for program and verify only, the adapter's own commands not with direct wiring, bytes and ranges
// within the address space, standard input read once, a format vantor can tell. The board is not
// touched by any of these.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tools/cli_support.h"

namespace {

using vantor::test::ProgrammingCli;
using vantor::test::SplitRun;
using vantor::test::VantorSplit;

struct UsageRow {
    const char* name;
    std::string arguments;  // after the board's --port; FW stands for a firmware file
    const char* message;
};

void PrintTo(const UsageRow& row, std::ostream* out)
{
    *out << row.name;
}

class CommandNeeds : public ProgrammingCli, public ::testing::WithParamInterface<UsageRow> {};

TEST_P(CommandNeeds, AreCheckedBeforeThePort)
{
    const UsageRow& row = GetParam();
    std::string arguments = row.arguments;
    if (const auto at = arguments.find("FW"); at != std::string::npos)
        arguments.replace(at, 2, File("fw.txt", vantor::test::Firmware));
    const SplitRun run = VantorSplit(Port() + arguments + " </dev/null");
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(board.ReceivedBytes().empty()) << "the port was used";
}

constexpr const char* SecondPort = "--port /dev/vantor-no-such-port ";
constexpr const char* SeveralPorts = "several ports are for program and verify only";

INSTANTIATE_TEST_SUITE_P(
    Usage, CommandNeeds,
    ::testing::Values(
        UsageRow{"SeveralPortsInfo", std::string(SecondPort) + "info", SeveralPorts},
        UsageRow{"SeveralPortsWrite", std::string(SecondPort) + "write FW", SeveralPorts},
        UsageRow{"SeveralPortsRun", std::string(SecondPort) + "run FW", SeveralPorts},
        UsageRow{"DirectIdentify", "--wiring direct identify", "identify needs the bootloader adapter"},
        UsageRow{"DirectPower", "--wiring direct power on", "power needs the bootloader adapter"},
        UsageRow{"DirectSignal", "--wiring direct signal", "signal needs the bootloader adapter"},
        UsageRow{"OddByteCount", "write-bytes 1000 01", "write-bytes needs an even number of bytes"},
        UsageRow{"OddAddress", "write-bytes 1001 01 02", "write-bytes needs an even address"},
        UsageRow{"BytesPastTheEnd", "write-bytes FFFE 01 02 03 04", "write-bytes: the bytes run past FFFF"},
        UsageRow{"ReadMemoryPastTheEnd", "read-memory FFF0 17", "the range runs past FFFF"},
        UsageRow{"ReadPastTheEnd", "read out.txt FFF0 17", "the range runs past FFFF"},
        UsageRow{"StandardInputTwiceProgram", "-f txt program - --password-file -", "both want standard input"},
        UsageRow{"StandardInputTwiceVerify", "-f txt verify - --password-file -", "both want standard input"},
        UsageRow{"StandardInputTwiceRun", "-f txt run - --password-file -", "both want standard input"},
        UsageRow{"UnknownFormat", "program firmware.bin", "cannot tell the format of firmware.bin"},
        UsageRow{"UnknownFormatName", "program --format coff FW", "--format takes txt, hex, srec, elf or bin"},
        UsageRow{"BinaryWithoutBase", "program --format bin FW", "--format bin needs --base ADDRESS"},
        UsageRow{"BaseWithoutBinary", "program --base 1100 FW", "--base is for --format bin only"},
        UsageRow{"ReadIntoAnSRecord", "read --format srec out.s19 1100 10", "vantor writes TI-TXT or Intel HEX"},
        UsageRow{"TwoPasswords", "info --password-file FW --password 00", "give either --password or"},
        UsageRow{"ShortPassword", "info --password 00", "--password needs exactly 32 bytes"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
