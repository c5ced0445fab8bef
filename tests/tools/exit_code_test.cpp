// vantor's exit code follows from the step that failed and what the library said: every failure
// text the library has, in the steps where it can occur, and the faults that produce them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/exit_codes.h"
#include "tools/cli_support.h"

namespace {

using vantor::cli::ExitCodeFor;
using vantor::cli::Step;
using vantor::test::ProgrammingCli;
using vantor::test::SplitRun;
using vantor::test::VantorSplit;

struct TextRow {
    const char* name;
    Step step;
    const char* text;
    int exitCode;
};

class LibraryTexts : public ::testing::TestWithParam<TextRow> {};

TEST_P(LibraryTexts, GiveTheStepsExitCode)
{
    EXPECT_EQ(ExitCodeFor(GetParam().step, GetParam().text), GetParam().exitCode) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LibraryTexts,
    ::testing::Values(
        // Whatever goes wrong while opening, the port could not be opened.
        TextRow{"OpenMissing", Step::Open, "Couldn't open /dev/x\nNo such file or directory", 3},
        TextRow{"OpenGetState", Step::Open, "Couldn't get comm state for /dev/null", 3},
        TextRow{"OpenSetState", Step::Open, "Couldn't set comm state to 9600 baud for /dev/x", 3},
        TextRow{"OpenTimeouts", Step::Open, "SetCommTimeouts failed", 3},
        TextRow{"PatchMissing", Step::Patch, "Unable to open patch file /x.txt", 7},
        TextRow{"PatchParse", Step::Patch, "Error parsing line 2\n31 4G\nUnable to parse bytes", 7},
        // The adapter's own commands fail only when it or the line is gone.
        TextRow{"AdapterSilent", Step::Adapter, "Unable to communicate with adapter", 4},
        TextRow{"AdapterWriteFailed", Step::Adapter, "WritePort failed, 00000005", 4},
        TextRow{"AdapterReadFailed", Step::Adapter, "ReadPort failed, 00000005", 4},
        TextRow{"AdapterTimedOut", Step::Adapter, "Comm receive timed-out, 0 bytes available (00000000)", 4},
        TextRow{"SignalStatus", Step::Signal, "Unable to read comm port status", 1},
        // Bootloader steps: refused, garbled or lost, different, or never sent.
        TextRow{"WrongPassword", Step::Unlock, "Ack failed, returned A0", 5},
        TextRow{"WrongPasswordAcknowledged", Step::Unlock,
                "Password refused: the bootloader acknowledged it but answered A0 to the next command", 5},
        TextRow{"EraseRefused", Step::Erase, "Ack failed, returned A0", 5},
        // An erase the erased device's password could not confirm: that password's answer decides.
        TextRow{"EraseUnconfirmedRefused", Step::Erase,
                "Mass erase not confirmed: the part could not be told, and its flash may still hold its program\n"
                "Ack failed, returned A0",
                5},
        TextRow{"EraseUnconfirmedNoAnswer", Step::Erase,
                "Mass erase not confirmed: the part could not be told, and its flash may still hold its program\n"
                "Unable to read ack\nComm receive timed-out, 0 bytes available (00000000)",
                4},
        TextRow{"WriteRefused", Step::Write, "Ack failed, returned A0", 5},
        TextRow{"GarbledAck", Step::Unlock, "Ack failed, returned FF", 4},
        TextRow{"NoAck", Step::Unlock, "Unable to read ack\nComm receive timed-out, 0 bytes available (00000000)", 4},
        TextRow{"NoStatusWrite", Step::Erase, "Unable to write status byte\nWritePort failed, 00000005", 4},
        TextRow{"ShortAnswer", Step::Read, "Read request failed, read 0084 bytes", 4},
        TextRow{"AnswerHeader", Step::Read, "Read request failed, returned header 81", 4},
        TextRow{"AnswerL1", Step::Verify, "Read request failed, returned size parameter L1 81", 4},
        TextRow{"AnswerL2", Step::Write, "Read request failed, returned size parameter L2 81", 4},
        TextRow{"AnswerChecksum", Step::Read, "Read request failed, checksum at 1100 is 9DA6, expected 9D59", 4},
        TextRow{"ReadBackChecksum", Step::Write, "Read request failed, checksum at 1100 is 9DA6, expected 9D59", 4},
        TextRow{"ReadTimedOut", Step::Read, "Comm receive timed-out, 3 bytes available (00000000)", 4},
        TextRow{"WriteDiffers", Step::Write, "Verify failed at address 1104", 6},
        TextRow{"VerifyDiffers", Step::Verify, "Verify failed at address 1104", 6},
        TextRow{"VerifyShort", Step::Verify, "Unable to verify data", 6},
        TextRow{"TooLarge", Step::Write, "Data buffer must 250 bytes or less, tried 00FC", 1},
        TextRow{"OddCount", Step::Write, "Data buffer must contain an even number of bytes, tried 0003", 1},
        TextRow{"ReadTooLarge", Step::Read,
                "Read request of 0100 bytes refused, the bootloader answers at most 00FF bytes at a time", 1},
        TextRow{"ReadPastFFFF", Step::Read, "Unable to read 0020 bytes at FFF0: the range runs past FFFF", 1},
        TextRow{"WritePastFFFF", Step::Write, "Unable to write 0002 bytes at 10200: the range runs past FFFF", 1},
        TextRow{"ReadPast1FFFF", Step::Read, "Unable to read 0020 bytes at 1FFF0: the range runs past 1FFFF", 1},
        TextRow{"LoadPcPast1FFFF", Step::Run, "Unable to load PC at 20000: the address lies past 1FFFF", 1},
        TextRow{"ImagePast1FFFF", Step::Write, "Image data at 20000 lies above 1FFFF, beyond the bootloader's reach",
                1},
        TextRow{"VerifyTooLarge", Step::Verify,
                "Verify request of 0100 bytes refused, the bootloader answers at most 00FF bytes at a time", 1},
        TextRow{"ErasePastFFFF", Step::Erase, "Unable to erase the segment at FFFFFFFF: the address lies past FFFF", 1},
        TextRow{"LoadPcPastFFFF", Step::Run, "Unable to load PC at 10000: the address lies past FFFF", 1},
        TextRow{"NullData", Step::Write, "TxData_VANTOR() called with a NULL data buffer", 1},
        TextRow{"NullPassword", Step::Unlock, "SetPasswordData_VANTOR() called with a NULL password", 1},
        TextRow{"PatchNotRegular", Step::Patch, "/dev/zero is not a regular file.", 7},
        TextRow{"NoPatch", Step::Unlock, "No patch file available", 1}),
    [](const auto& row) { return std::string(row.param.name); });

struct FaultRow {
    const char* name;
    std::function<void(vantor::sim::BslFaults&)> fault;
    const char* arguments;  // after the port
    int exitCode;
    const char* message;
};

class DeviceFaults : public ProgrammingCli, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(DeviceFaults, EndInTheirExitCode)
{
    const FaultRow& row = GetParam();
    vantor::sim::BslFaults faults;
    row.fault(faults);
    OnTarget([&](vantor::sim::Msp430Target& t) { t.SetFaults(faults); });
    const SplitRun run = VantorSplit(Port() + row.arguments);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, DeviceFaults,
    ::testing::Values(
        FaultRow{"Silent", [](auto& f) { f.silent = true; }, "mass-erase", 4, "mass erase: Unable to read ack"},
        FaultRow{"WrongSync", [](auto& f) { f.wrongSync = 1; }, "info", 4, "unlock: Ack failed, returned FF"},
        FaultRow{"Refused", [](auto& f) { f.refuseFrame = 1; }, "mass-erase", 5, "mass erase: Ack failed, returned A0"},
        // The erase acknowledged, the password that would tell the part unanswered.
        FaultRow{"EraseUnconfirmed", [](auto& f) { f.silentFromFrame = 2; }, "mass-erase", 4,
                 "mass erase: Mass erase not confirmed: the part could not be told"},
        FaultRow{"AnswerHeader", [](auto& f) { f.readFault = vantor::sim::ReadFault::WrongHeader; },
                 "read-memory 1100 16", 4, "Read request failed, returned header 81"},
        FaultRow{"AnswerChecksum",
                 [](auto& f) {
                     f.readFault = vantor::sim::ReadFault::BadChecksum;
                     f.readFaultAt = 2;
                 },
                 "read-memory 1100 16", 4, "read memory: Read request failed, checksum at 1100 is "},
        FaultRow{"LineCorruptedData",
                 [](auto& f) {
                     f.readFault = vantor::sim::ReadFault::CorruptData;
                     f.readFaultAt = 2;
                 },
                 "read-memory 1100 16", 4, "read memory: Read request failed, checksum at 1100 is "},
        FaultRow{"AnswerCut", [](auto& f) { f.readFault = vantor::sim::ReadFault::Short; }, "read-memory 1100 16", 4,
                 "Comm receive timed-out"}),
    [](const auto& row) { return std::string(row.param.name); });

// A loader that acknowledges every password, as TI documents it, shows a wrong one only by the
// refusal of the read after it.
TEST_F(ProgrammingCli, WrongPasswordAcknowledgedByTheLoaderIsRefused)
{
    OnTarget([](vantor::sim::Msp430Target& t) { t.SetOptions({.ackWrongPassword = true}); });
    const SplitRun run = VantorSplit(Port() + "info --password " + std::string(64, '0'));
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_NE(run.err.find("Password refused: "), std::string::npos) << run.err;
}

TEST(PortFaults, EndInExitThree)
{
    for (const char* port : {"/dev/vantor-no-such-port", "/dev/null"}) {
        const SplitRun run = VantorSplit(std::string("--port ") + port + " identify");
        EXPECT_EQ(run.exitCode, 3) << port << "\n" << run.err;
        EXPECT_NE(run.err.find("vantor: open port: "), std::string::npos) << run.err;
    }
}

}  // namespace
