// The kind of the last failure through the exports, against the simulated board: each way a call
// can fail gives its kind beside its text, and a failure that passes on a step's text passes on
// that step's kind.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <vector>

#include "support/bsl_board.h"
#include "support/last_error.h"
#include "support/scratch_folder.h"
#include "vantor.h"
#include "vantor_additions.h"
#include "vantor_loader.h"

namespace {

using vantor::test::LastError;
using vantor::test::ScratchFolder;
using vantor::test::SimulatedBoard;
using vantor::test::SkippingTime;

// What a row does on the board before it provokes the failure.
enum class Start {
    Closed,    // no port open
    Open,      // the port open, the target not started
    Started,   // the bootstrap loader started
    Unlocked,  // erased and unlocked with the erased device's password
};

struct KindRow {
    const char* name;
    vantor::sim::BslFaults faults;
    vantor::sim::LoaderOptions options;
    Start start;
    // The failing call, given a folder for its files; returns the call's result.
    std::function<int(const ScratchFolder&)> fail;
    int32_t kind;
};

// Names the row in a failure's report, not its bytes.
void PrintTo(const KindRow& row, std::ostream* out)
{
    *out << row.name;
}

vantor::sim::BslFaults Silent()
{
    vantor::sim::BslFaults faults;
    faults.silent = true;
    return faults;
}

vantor::sim::BslFaults RefuseFrame(uint64_t frame)
{
    vantor::sim::BslFaults faults;
    faults.refuseFrame = frame;
    return faults;
}

vantor::sim::BslFaults SilentFromFrame(uint64_t frame)
{
    vantor::sim::BslFaults faults;
    faults.silentFromFrame = frame;
    return faults;
}

vantor::sim::BslFaults WrongSync()
{
    vantor::sim::BslFaults faults;
    faults.wrongSync = 1;
    return faults;
}

std::string WriteText(const ScratchFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder / name;
    std::ofstream(path) << text;
    return path;
}

int WrongPassword()
{
    const std::vector<uint8_t> zeros(32, 0x00);
    return SetPasswordData_VANTOR(zeros.data());
}

class FailureKinds : public ::testing::TestWithParam<KindRow> {
protected:
    FailureKinds() : board({}, vantor::test::MakeMsp430("F149", GetParam().faults))
    {
        board.adapter.WithTarget([&](vantor::sim::Target& target) {
            static_cast<vantor::sim::Msp430Target&>(target).SetOptions(GetParam().options);
        });
    }

    void SetUp() override
    {
        ClearStop_VANTOR();
        if (GetParam().start == Start::Closed)
            return;
        ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
        if (GetParam().start == Start::Started) {
            ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
        }
        if (GetParam().start == Start::Unlocked) {
            ASSERT_TRUE(vantor::test::UnlockErasedTargetThroughExports());
        }
    }

    void TearDown() override
    {
        Close_VANTOR();
        ClearStop_VANTOR();
    }

    SkippingTime time;
    SimulatedBoard board;
};

TEST_P(FailureKinds, GiveTheirKindBesideTheirText)
{
    const ScratchFolder folder;
    ASSERT_EQ(GetParam().fail(folder), 0);
    EXPECT_EQ(GetLastErrorKind_VANTOR(), GetParam().kind) << LastError();
}

const uint8_t Pattern[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

INSTANTIATE_TEST_SUITE_P(
    Simulator, FailureKinds,
    ::testing::Values(
        KindRow{"NoPortOpen", {}, {}, Start::Closed, [](auto&) { return PowerOn_VANTOR(); }, VantorFailureUsage},
        KindRow{"PortCannotOpen",
                {},
                {},
                Start::Closed,
                [](auto&) { return Open_VANTOR("/dev/vantor-no-such-port", 9600); },
                VantorFailurePort},
        KindRow{"NullArgument",
                {},
                {},
                Start::Unlocked,
                [](auto&) { return RxData_VANTOR(0x1100, nullptr, 16, nullptr); },
                VantorFailureUsage},
        KindRow{"ReadTooLarge",
                {},
                {},
                Start::Unlocked,
                [](auto&) {
                    std::vector<uint8_t> buffer(256);
                    uint32_t received = 0;
                    return RxData_VANTOR(0x1100, buffer.data(), 256, &received);
                },
                VantorFailureUsage},
        KindRow{"SilentTarget",
                Silent(),
                {},
                Start::Started,
                [](auto&) { return MassErase_VANTOR(); },
                VantorFailureNoAnswer},
        KindRow{"GarbledAck",
                WrongSync(),
                {},
                Start::Started,
                [](auto&) { return MassErase_VANTOR(); },
                VantorFailureNoAnswer},
        KindRow{"RefusedFrame",
                RefuseFrame(1),
                {},
                Start::Started,
                [](auto&) { return MassErase_VANTOR(); },
                VantorFailureRefused},
        KindRow{"WrongPassword", {}, {}, Start::Started, [](auto&) { return WrongPassword(); }, VantorFailureRefused},
        KindRow{"WrongPasswordAcknowledged",
                {},
                {.ackWrongPassword = true},
                Start::Started,
                [](auto&) { return WrongPassword(); },
                VantorFailureRefused},
        // The erase acknowledged, the password that would confirm it unanswered: the text passes
        // on the password step's, and so does the kind.
        KindRow{"EraseUnconfirmedNoAnswer",
                SilentFromFrame(2),
                {},
                Start::Started,
                [](auto&) { return MassEraseCompletely_VANTOR(); },
                VantorFailureNoAnswer},
        KindRow{"VerifyMismatch",
                {},
                {},
                Start::Unlocked,
                [](auto&) { return VerifyData_VANTOR(0x1100, Pattern, sizeof Pattern); },
                VantorFailureMismatch},
        KindRow{"WriteReadBackMismatch",
                {},
                {},
                Start::Unlocked,
                [](auto&) {
                    // Flash bits only go from 1 to 0 without an erase: the second write cannot take.
                    const uint8_t zeros[2] = {0x00, 0x00};
                    const uint8_t ones[2] = {0xFF, 0xFF};
                    return TxData_VANTOR(0x1100, zeros, 2, 1) == 1 ? TxData_VANTOR(0x1100, ones, 2, 1) : 1;
                },
                VantorFailureMismatch},
        KindRow{"ImageFileMissing",
                {},
                {},
                Start::Unlocked,
                [](const ScratchFolder& folder) {
                    return WriteFile_VANTOR((folder / "missing.txt").c_str(), VantorFileTiTxt, 1);
                },
                VantorFailureImage},
        KindRow{"ImageFileGarbled",
                {},
                {},
                Start::Unlocked,
                [](const ScratchFolder& folder) {
                    return VerifyFile_VANTOR(WriteText(folder, "bad.txt", "@1100\n31 4G\nq\n").c_str(),
                                             VantorFileTiTxt);
                },
                VantorFailureImage},
        KindRow{"ImageAboveFFFF",
                {},
                {},
                Start::Unlocked,
                [](const ScratchFolder& folder) {
                    return WriteFile_VANTOR(WriteText(folder, "high.txt", "@10000\n31 32\nq\n").c_str(),
                                            VantorFileTiTxt, 1);
                },
                VantorFailureImage},
        KindRow{"PatchFileMissing",
                {},
                {},
                Start::Open,
                [](const ScratchFolder& folder) { return SetPatchFile_VANTOR((folder / "missing.txt").c_str()); },
                VantorFailureImage},
        KindRow{"StopRequest",
                {},
                {},
                Start::Open,
                [](auto&) {
                    RequestStop_VANTOR();
                    return InitializeTarget_VANTOR(1);
                },
                VantorFailureStopped},
        // The adapter carries the loader's protocol at 9600 baud only: not a rate it can change.
        KindRow{"RateChangeOnTheAdapter",
                {},
                {},
                Start::Unlocked,
                [](auto&) { return ChangeLoaderBaudRate_VANTOR(38400); },
                VantorFailureOther}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
