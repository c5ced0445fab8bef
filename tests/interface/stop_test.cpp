// Stop requests through the exports, against the simulated board: a request ends one stoppable
// operation between two frames or in a pause or wait, nothing further reaches the board for it,
// and the calls that leave the board safe always run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/bsl_board.h"
#include "support/last_error.h"
#include "support/scratch_folder.h"
#include "support/wire_frames.h"
#include "vantor.h"
#include "vantor_additions.h"

namespace {

using vantor::test::LastError;
using vantor::test::RecordingWindow;
using vantor::test::ScratchFolder;
using vantor::test::SimulatedBoard;
using vantor::test::SkippingTime;

// A window whose event handling asks for a stop once the test's condition holds, as a Stop
// button clicked while the library waits would.
struct StoppingWindow : RecordingWindow {
    StoppingWindow() { window.dispatch = Dispatch; }

    static int Dispatch(void* user, int /*maxEvents*/)
    {
        auto* self = static_cast<StoppingWindow*>(static_cast<RecordingWindow*>(user));
        ++self->dispatchCalls;
        if (!self->requested && self->stopWhen && self->stopWhen()) {
            RequestStop_VANTOR();
            self->requested = true;
        }
        return 0;
    }

    std::function<bool()> stopWhen;
    bool requested = false;
};

class StopRequests : public ::testing::Test {
protected:
    StopRequests() : board({}, vantor::test::MakeMsp430("F149")) {}

    void SetUp() override
    {
        ClearStop_VANTOR();
        RegisterHWND_VANTOR(&window.window, 1124, -1);
        ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
        Wire(5);  // the power-off of the open, before the records start
        Clear();
    }

    void TearDown() override
    {
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
        ClearStop_VANTOR();
    }

    void Clear()
    {
        board.TargetBytes();
        board.ClearRecords();
        window.Clear();
        window.dispatchCalls = 0;
        time.sleeps.clear();
    }

    // What the board took since the last Clear, once it has at least count bytes.
    std::string Wire(size_t count) const
    {
        const auto bytes = board.ReceivedBytes(count);
        return {bytes.begin(), bytes.end()};
    }

    uint64_t FramesSoFar()
    {
        uint64_t frames = 0;
        board.adapter.WithTarget([&](vantor::sim::Target& target) {
            frames = static_cast<vantor::sim::Msp430Target&>(target).Statistics().frames;
        });
        return frames;
    }

    void SetFaults(const vantor::sim::BslFaults& faults)
    {
        board.adapter.WithTarget(
            [&](vantor::sim::Target& target) { static_cast<vantor::sim::Msp430Target&>(target).SetFaults(faults); });
    }

    std::vector<uint8_t> Target(uint16_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        board.adapter.WithTarget([&](vantor::sim::Target& target) {
            bytes = static_cast<vantor::sim::Msp430Target&>(target).Dump(address, count);
        });
        return bytes;
    }

    SkippingTime time;
    SimulatedBoard board;
    StoppingWindow window;
    ScratchFolder dir{"vantor-stop"};
};

// 0x400 bytes at 0x1100: eight frames of 0x80.
constexpr uint16_t ImageStart = 0x1100;
constexpr size_t ImageSize = 0x400;

std::string ImageText()
{
    std::string text = "@1100\n";
    char byte[4];
    for (size_t i = 0; i < ImageSize; ++i) {
        std::snprintf(byte, sizeof byte, "%02X%c", static_cast<unsigned>(i * 7 % 251), i % 16 == 15 ? '\n' : ' ');
        text += byte;
    }
    return text + "q\n";
}

enum class FileOperation { Write, Verify, Read };

struct FileStopCase {
    const char* name;
    FileOperation operation;
    const char* command;  // of the frames that carry the transfer
    const char* text;
};

class FileTransferStop : public StopRequests, public ::testing::WithParamInterface<FileStopCase> {};

TEST_P(FileTransferStop, EndsBetweenTwoFramesAndTheBoardCanBeSwitchedOff)
{
    const FileStopCase& row = GetParam();
    const std::string image = dir / "image.txt";
    std::ofstream(image) << ImageText();
    const std::string copy = dir / "copy.txt";
    ASSERT_TRUE(vantor::test::UnlockErasedTargetThroughExports());
    if (row.operation != FileOperation::Write) {
        ASSERT_EQ(WriteFile_VANTOR(image.c_str(), VantorFileTiTxt, 0), 1) << LastError();
    }
    Clear();

    // The answer to the transfer's third frame comes late, and the window asks for the stop while
    // the library waits for it.
    const uint64_t third = FramesSoFar() + 3;
    vantor::sim::BslFaults faults;
    faults.delay = std::chrono::milliseconds(300);
    faults.delayFrame = third;
    SetFaults(faults);
    window.stopWhen = [&] { return FramesSoFar() >= third; };

    int result = 1;
    switch (row.operation) {
    case FileOperation::Write: result = WriteFile_VANTOR(image.c_str(), VantorFileTiTxt, 0); break;
    case FileOperation::Verify: result = VerifyFile_VANTOR(image.c_str(), VantorFileTiTxt); break;
    case FileOperation::Read: result = ReadFile_VANTOR(copy.c_str(), VantorFileTiTxt, ImageStart, ImageSize); break;
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(window.requested);
    EXPECT_EQ(LastError(), row.text);

    ASSERT_EQ(PowerOff_VANTOR(), 1) << LastError();
    // Three frames of 0x80 bytes, each after its sync, then the adapter's power-off and nothing
    // in between: the fourth frame was never sent.
    const bool carriesData = row.operation == FileOperation::Write;
    const size_t frameBytes = 1 + 8 + (carriesData ? 0x80 : 0) + 2;
    const std::string wire = Wire(3 * frameBytes + 5);
    EXPECT_EQ(wire.size(), 3 * frameBytes + 5);
    EXPECT_EQ(wire.substr(3 * frameBytes), "ADBSI");
    const auto frames = vantor::test::Summaries(vantor::test::ParseWireFrames(board.TargetBytes()));
    EXPECT_EQ(frames,
              (std::vector<std::string>{std::string(row.command) + "@1100+128", std::string(row.command) + "@1180+128",
                                        std::string(row.command) + "@1200+128"}));
    if (row.operation == FileOperation::Write) {
        EXPECT_EQ(Target(0x1280, 0x180), std::vector<uint8_t>(0x180, 0xFF)) << "the rest of the image stays unwritten";
    }
    if (row.operation == FileOperation::Read) {
        EXPECT_FALSE(std::filesystem::exists(copy)) << "no file of a read that did not end";
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, FileTransferStop,
                         ::testing::Values(FileStopCase{"Write", FileOperation::Write, "12",
                                                        "Write stopped on request after 0100 of 0400 bytes"},
                                           FileStopCase{"Verify", FileOperation::Verify, "14",
                                                        "Verify stopped on request after 0100 of 0400 bytes"},
                                           FileStopCase{"Read", FileOperation::Read, "14",
                                                        "Read stopped on request after 0100 of 0400 bytes"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StopRequests, StopInAPauseOfTheTargetStartEndsThePause)
{
    // The window's 25th turn falls in the third pause of 100 ms, after the adapter was told to
    // switch the supply off and before the first release command.
    window.stopWhen = [&] { return window.dispatchCalls == 25; };
    EXPECT_EQ(InitializeTarget_VANTOR(1), 0);
    EXPECT_EQ(LastError(), "Stopped on request");
    EXPECT_LT(time.TotalSleptMs(), 300) << "the third pause ended early";
    ASSERT_EQ(PowerOff_VANTOR(), 1) << LastError();
    EXPECT_EQ(Wire(10), "ADBSIADBSI") << "nothing between the target start's power-off and ours";
}

TEST_F(StopRequests, RequestBetweenCallsStopsTheNextStoppableCallOnly)
{
    RequestStop_VANTOR();
    // Calls that do not talk to the target, are refused before they run, or leave the target
    // safe: the request waits.
    uint16_t version = 0;
    uint32_t serial = 0;
    EXPECT_EQ(GetAdapterInfo_VANTOR(&version, &serial), 1);
    EXPECT_EQ(TxData_VANTOR(0x1100, nullptr, 2, 0), 0);
    EXPECT_EQ(LastError(), "TxData_VANTOR() called with a NULL data buffer");
    EXPECT_EQ(PowerOn_VANTOR(), 1) << LastError();
    EXPECT_EQ(PowerOff_VANTOR(), 1) << LastError();

    EXPECT_EQ(InitializeTarget_VANTOR(1), 0);
    EXPECT_EQ(LastError(), "Stopped on request");
    EXPECT_TRUE(window.Only("progress:").empty()) << "stopped before it began";
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    EXPECT_EQ(Wire(38), "ABEHPADBSI"
                        "ADBSIBBBBBABEHPABEHHDEDEDCEU")
        << "the stopped start sent nothing";
}

TEST_F(StopRequests, SafeStateCallsRunWithARequestPending)
{
    RequestStop_VANTOR();
    Close_VANTOR();
    EXPECT_EQ(IsOpen_VANTOR(), 0);
    EXPECT_EQ(Wire(5), "ADBSI") << "the target was switched off on the way out";
    Clear();
    ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
    EXPECT_EQ(Wire(5), "ADBSI");
    ClearStop_VANTOR();
    EXPECT_EQ(InitializeTarget_VANTOR(1), 1) << "a withdrawn request stops nothing: " << LastError();
}

TEST_F(StopRequests, RequestFromAnotherThreadEndsTheWaitForAMassErase)
{
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    const uint64_t erase = FramesSoFar() + 1;
    vantor::sim::BslFaults faults;
    faults.delay = std::chrono::milliseconds(2000);
    faults.delayFrame = erase;
    SetFaults(faults);
    std::thread stopper([&] {
        while (FramesSoFar() < erase)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RequestStop_VANTOR();
    });
    EXPECT_EQ(MassErase_VANTOR(), 0);
    stopper.join();
    EXPECT_EQ(LastError(), "Stopped on request");
    EXPECT_EQ(PowerOff_VANTOR(), 1) << LastError();
}

// Stopped in the password step that would confirm the erase: a stop, not an erase left unconfirmed.
TEST_F(StopRequests, RequestWhileTheErasedPasswordIsAnsweredEndsACompleteMassErase)
{
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    const uint64_t password = FramesSoFar() + 2;
    vantor::sim::BslFaults faults;
    faults.delay = std::chrono::milliseconds(2000);
    faults.delayFrame = password;
    SetFaults(faults);
    std::thread stopper([&] {
        while (FramesSoFar() < password)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RequestStop_VANTOR();
    });
    EXPECT_EQ(MassEraseCompletely_VANTOR(), 0);
    stopper.join();
    EXPECT_EQ(LastError(), "Stopped on request");
    EXPECT_EQ(PowerOff_VANTOR(), 1) << LastError();
}

}  // namespace
