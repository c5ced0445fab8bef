// Adapter and target control end to end: the port object drives the simulated adapter through a
// pseudo-terminal, and both the bytes the adapter took and the notifications are checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "serial/manual_clock.h"
#include "support/board_test.h"
#include "vantor_sim/identification.h"

namespace vantor {
namespace {

using sim::IdentificationFault;
using test::BoardTest;
using test::Bytes;
using test::Dot;
using test::Progress;
using test::Text;

std::vector<uint8_t> Concat(std::initializer_list<std::string> parts)
{
    std::string all;
    for (const auto& p : parts)
        all += p;
    return Bytes(all);
}

using AdapterControl = BoardTest;

TEST_F(AdapterControl, InitializeAdapterIdentifiesTheAdapter)
{
    // Without events to dispatch each pause is one sleep, recorded whole.
    window.window.dispatch = nullptr;
    ASSERT_EQ(port.InitializeAdapter(), 1) << port.ErrorText();
    EXPECT_EQ(Wire(11), Concat({"ADBSI", "ABEN", "L", "O"}));
    const std::vector<std::string> expected = {
        Text(1, ""), Text(0, "Accessing adapter"), Dot, Dot, Dot, Dot, Text(1, ""), Text(0, "Adapter ready"),
    };
    EXPECT_EQ(window.events, expected) << "the nested power-off is quiet";
    EXPECT_EQ(time.sleeps, (std::vector<int>{100, 100, 100, 100, 100}));
    uint16_t version = 0;
    uint32_t serial = 0;
    port.GetAdapterInfo(version, serial);
    EXPECT_EQ(version, 0x0203);
    EXPECT_EQ(serial, 12345678u);
    EXPECT_EQ(port.RtsState(), 0);
}

TEST_F(AdapterControl, RefusedIdentificationLeavesTheStoredValues)
{
    ASSERT_EQ(port.InitializeAdapter(), 1);
    board.adapter.SetIdentity({9, 9, 42});
    for (const auto fault :
         {IdentificationFault::WrongFirstByte, IdentificationFault::WrongSecondByte, IdentificationFault::BadCheckByte,
          IdentificationFault::ShortAnswer, IdentificationFault::NoAnswer}) {
        board.adapter.SetFault(fault);
        EXPECT_EQ(port.InitializeAdapter(), 0) << sim::FaultName(fault);
        EXPECT_EQ(port.ErrorText(), "Unable to communicate with adapter") << sim::FaultName(fault);
        EXPECT_NE(window.events.back(), Text(0, "Adapter ready"));
        uint16_t version = 0;
        uint32_t serial = 0;
        port.GetAdapterInfo(version, serial);
        EXPECT_EQ(version, 0x0203) << sim::FaultName(fault);
        EXPECT_EQ(serial, 12345678u);
    }
}

TEST_F(AdapterControl, LateIdentificationCountsAsMissing)
{
    board.adapter.SetAnswerDelay(std::chrono::milliseconds(2600));
    EXPECT_EQ(port.InitializeAdapter(), 0);
    EXPECT_EQ(port.ErrorText(), "Unable to communicate with adapter");
}

struct InitializeCase {
    int flag;
    bool powersOff;
};

class InitializeTargetFlags : public BoardTest, public ::testing::WithParamInterface<InitializeCase> {};

TEST_P(InitializeTargetFlags, StartTheBootloaderWithOrWithoutPowerCycle)
{
    const auto [flag, powersOff] = GetParam();
    ASSERT_EQ(port.InitializeTarget(flag), 1) << port.ErrorText();

    const auto expectedBytes = Concat({powersOff ? "ADBSI" : "", "BBBBB", "ABEHP", "ABEH", "HDEDEDCEU"});
    EXPECT_EQ(Wire(expectedBytes.size()), expectedBytes);
    EXPECT_TRUE(board.adapter.Recorded().WaitForEvent(sim::EventKind::Mode, "bootloader", std::chrono::seconds(5)));

    const auto at = [](int position) { return Progress(ProgressInitializeTarget, position); };
    std::vector<std::string> expected = {Text(1, ""), Text(0, "Initializing target"), at(0), at(5), at(10)};
    if (powersOff)
        expected.push_back(Dot);
    expected.push_back(at(15));
    for (const int position : {20, 30, 40, 50, 60}) {
        expected.push_back(Dot);
        expected.push_back(at(position));
    }
    expected.insert(expected.end(), {Dot, at(70), Dot, at(75), Dot, at(85), at(90), at(95), at(100)});
    expected.push_back(Text(1, ""));
    expected.push_back(Text(0, "Target initialized"));
    EXPECT_EQ(window.events, expected);
    EXPECT_EQ(time.TotalSleptMs(), powersOff ? 1300 : 1100);
    EXPECT_EQ(port.RtsState(), 1);
    EXPECT_EQ(port.FrameSequenceNumber(), 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, InitializeTargetFlags,
                         ::testing::Values(InitializeCase{1, true}, InitializeCase{0, false},
                                           InitializeCase{2, false}));

// A window whose event handling takes its time on the library's clock.
struct TimedWindow {
    VantorWindow window{};
    test::ManualClock* clock = nullptr;
    std::chrono::milliseconds cost{};
    int calls = 0;
};

int DispatchTakingTime(void* user, int /*maxEvents*/)
{
    auto* self = static_cast<TimedWindow*>(user);
    ++self->calls;
    self->clock->Advance(self->cost);
    return 0;
}

struct DispatchCost {
    const char* name;
    int milliseconds;
};

class PausesLetTheWindowRun : public BoardTest, public ::testing::WithParamInterface<DispatchCost> {};

TEST_P(PausesLetTheWindowRun, DuringATargetStartWhichStillTakesItsTime)
{
    using namespace std::chrono_literals;
    const std::chrono::milliseconds cost(GetParam().milliseconds);
    test::ManualClock clock;
    TimedWindow timed;
    timed.window.dispatch = DispatchTakingTime;
    timed.window.user = &timed;
    timed.clock = &clock;
    timed.cost = cost;
    port.RegisterWindow(&timed.window, 1124, -1);

    const auto start = clock.Now();
    ASSERT_EQ(port.InitializeTarget(1), 1) << port.ErrorText();
    const auto elapsed = clock.Now() - start;

    // Thirteen pauses of 100 ms, in slices of at most 10 ms with the window's turn before each.
    constexpr int Pauses = 13;
    EXPECT_GE(elapsed, Pauses * 100ms) << "no pause ends before its time";
    EXPECT_LE(elapsed, Pauses * (100ms + std::max(10ms, cost))) << "a pause ends a slice or a dispatch after its time";
    EXPECT_GE(timed.calls, Pauses);
    EXPECT_TRUE(std::all_of(clock.sleeps.begin(), clock.sleeps.end(), [](auto sleep) { return sleep <= 10ms; }));
    if (cost == 0ms) {
        EXPECT_EQ(timed.calls, Pauses * 10) << "one turn every 10 ms";
        EXPECT_EQ(elapsed, Pauses * 100ms) << "the slices add up to the pauses";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, PausesLetTheWindowRun,
                         ::testing::Values(DispatchCost{"InstantWindow", 0}, DispatchCost{"SlowWindow", 7},
                                           DispatchCost{"WindowSlowerThanASlice", 30}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AdapterControl, ResetTargetPowerCyclesIntoTheApplication)
{
    ASSERT_EQ(port.InitializeTarget(1), 1);
    Wire(28);
    Clear();
    ASSERT_EQ(port.ResetTarget(), 1) << port.ErrorText();
    const auto expectedBytes = Concat({"ADBSI", "BBBBB", "ABEHP", "TC", "@"});
    EXPECT_EQ(Wire(expectedBytes.size()), expectedBytes);
    EXPECT_TRUE(board.adapter.Recorded().WaitForEvent(sim::EventKind::Mode, "application", std::chrono::seconds(5)));

    std::vector<std::string> progress;
    for (const int position : {0, 10, 20, 30, 40, 45, 50, 55, 60, 70, 75, 80, 85, 90, 95, 100})
        progress.push_back(Progress(ProgressResetTarget, position));
    EXPECT_EQ(window.Only("progress:"), progress);
    EXPECT_EQ(window.Only("text:"), (std::vector<std::string>{Text(1, ""), Text(0, "Resetting target"), Text(1, ""),
                                                              Text(0, "Target reset")}));
    EXPECT_EQ(window.Only("log:").size(), 9u) << "one dot per command write";
    EXPECT_EQ(time.TotalSleptMs(), 2450);
    EXPECT_EQ(port.RtsState(), 1);
}

TEST_F(AdapterControl, PollSendsVAndKeepsTheRtsLevel)
{
    // A pseudo-terminal has no modem lines, so the poll fails after sampling; the line level it
    // restores is still checked.
    for (const bool rtsHigh : {false, true}) {
        if (rtsHigh)
            port.SetRTS();
        else
            port.ClearRTS();
        Clear();
        int32_t signal = 9;
        EXPECT_EQ(port.PollBLTGTSIG(signal), 0);
        EXPECT_EQ(signal, 0);
        EXPECT_EQ(port.ErrorText(), "Unable to read comm port status");
        EXPECT_EQ(Wire(1), Bytes("V"));
        EXPECT_EQ(port.RtsState(), rtsHigh ? 1 : 0);
        EXPECT_EQ(window.Only("text:"), (std::vector<std::string>{Text(1, ""), Text(0, "Polling target signal")}));
        EXPECT_EQ(time.sleeps, rtsHigh ? (std::vector<int>{10, 10, 10}) : (std::vector<int>{10, 10}));
    }
}

}  // namespace
}  // namespace vantor
