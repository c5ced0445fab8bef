// The port object against a silent far end: timed reads, flushing, power commands and their
// notifications, and failures of the serial line.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "bootload/bootload_port.h"
#include "serial/pty_pair.h"
#include "support/recording_window.h"

namespace vantor {
namespace {

using test::Dot;
using test::PtyPair;
using test::RecordingWindow;
using test::SkippingTime;
using test::Text;

class PortObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        port.RegisterWindow(&window.window, 1124, -1);
        ASSERT_EQ(port.Open(pty.Path(), 9600), 1) << port.ErrorText();
        window.Clear();
    }

    SkippingTime time;
    PtyPair pty;
    RecordingWindow window;
    CBootloadPort port;
};

TEST_F(PortObject, StartsWithTheDocumentedState)
{
    CBootloadPort fresh;
    EXPECT_EQ(fresh.ErrorText(), "No error");
    EXPECT_EQ(fresh.ProcessorType(), "Unknown");
    EXPECT_EQ(fresh.FrameSequenceNumber(), 0);
    Password erased;
    erased.fill(0xFF);
    EXPECT_EQ(fresh.StoredPassword(), erased);
    uint16_t version = 1;
    uint32_t serial = 1;
    EXPECT_EQ(fresh.GetAdapterInfo(version, serial), 1);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(serial, 0u);
}

TEST_F(PortObject, ReadTimesOutWithTheQueueState)
{
    uint8_t buffer[4];
    uint32_t read = 9;
    EXPECT_EQ(port.ReadPort(buffer, 1, read, 120), 0);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(port.ErrorText(), "Comm receive timed-out, 0 bytes available (00000000)");

    pty.Send({0x90, 0x91});
    EXPECT_EQ(port.ReadPort(buffer, 3, read, 300), 0);
    EXPECT_EQ(port.ErrorText(), "Comm receive timed-out, 2 bytes available (00000000)");
    EXPECT_GT(window.dispatchCalls, 0) << "the window's events are handled while waiting";
}

TEST_F(PortObject, BytesArrivingInPiecesAreCollected)
{
    std::thread sender([this] {
        for (uint8_t piece = 0; piece < 3; ++piece) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            pty.Send({piece, piece, piece});
        }
    });
    uint8_t buffer[9] = {};
    uint32_t read = 0;
    EXPECT_EQ(port.ReadPort(buffer, 9, read, 5000), 1) << port.ErrorText();
    sender.join();
    EXPECT_EQ(read, 9u);
    EXPECT_EQ(buffer[8], 2);
}

TEST_F(PortObject, ZeroByteReadsAndWritesDoNothing)
{
    uint32_t read = 5;
    EXPECT_EQ(port.ReadPort(nullptr, 0, read, 10), 1);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(port.WritePort(nullptr, 0), 1);
    EXPECT_TRUE(window.events.empty()) << "no progress dot for an empty write";
    EXPECT_TRUE(pty.Receive(50).empty());
}

TEST_F(PortObject, PowerOffReportsItsLinesAndOneDotPerWrite)
{
    // Without events to dispatch each pause is one sleep, recorded whole.
    window.window.dispatch = nullptr;
    ASSERT_EQ(port.PowerOff(), 1);
    const std::vector<std::string> loud = {
        Text(1, ""), Text(0, "Powering down target"), Dot, Text(1, ""), Text(0, "Target powered down"),
    };
    EXPECT_EQ(window.events, loud);
    EXPECT_EQ(time.sleeps, (std::vector<int>{100, 100}));
    EXPECT_EQ(pty.Receive(), (std::vector<uint8_t>{'A', 'D', 'B', 'S', 'I'}));
    EXPECT_EQ(port.ProcessorType(), "") << "power commands forget the target";
    EXPECT_EQ(port.RtsState(), 0);
}

TEST_F(PortObject, FlushEmptiesTheInput)
{
    pty.Send({1, 2, 3, 4, 5});
    uint8_t byte = 0;
    uint32_t read = 0;
    ASSERT_EQ(port.ReadPort(&byte, 1, read, 1000), 1);
    EXPECT_EQ(port.FlushComm(), 1);
    EXPECT_EQ(port.ReadPort(&byte, 1, read, 60), 0) << "nothing left after a flush";
}

TEST_F(PortObject, CommandsOnAVanishedAdapterFailWithTheSystemText)
{
    pty.CloseMaster();
    EXPECT_EQ(port.PowerOn(), 0);
    EXPECT_EQ(port.ErrorText(), "WritePort failed, 00000005");
    EXPECT_EQ(window.Only("text:").back(), Text(0, "Powering up target")) << "no success line";
    EXPECT_EQ(port.InitializeTarget(1), 0);
    EXPECT_EQ(port.ErrorText(), "WritePort failed, 00000005");
    EXPECT_EQ(port.ResetTarget(), 0);
    EXPECT_EQ(port.InitializeAdapter(), 0);
}

TEST(PortObjectClosed, CommandsNameThemselves)
{
    RecordingWindow window;
    platform::SetMessageBoxWindow(&window.window);
    CBootloadPort port;
    int32_t signal = 5;
    const std::pair<std::function<int()>, const char*> cases[] = {
        {[&] { return port.PowerOff(); }, "PowerOff() called while comm port closed"},
        {[&] { return port.PowerOn(); }, "PowerOn() called while comm port closed"},
        {[&] { return port.InitializeAdapter(); }, "InitializeAdapter() called while comm port closed"},
        {[&] { return port.InitializeTarget(1); }, "InitializeTarget() called while comm port closed"},
        {[&] { return port.ResetTarget(); }, "ResetTarget() called while comm port closed"},
        {[&] { return port.PollBLTGTSIG(signal); }, "CBootloadPort::PollBLTGTSIG called while comm port closed"},
    };
    for (const auto& [call, text] : cases) {
        EXPECT_EQ(call(), 0) << text;
        EXPECT_EQ(port.ErrorText(), text);
    }
    EXPECT_EQ(signal, 0);
    uint8_t byte = 0;
    uint32_t read = 0;
    EXPECT_EQ(port.ReadPort(&byte, 1, read, 10), 0);
    EXPECT_EQ(port.ErrorText(), "Called CBootloadPort::ReadPort() with comm-port closed");

    EXPECT_EQ(port.FlushComm(), 0);
    EXPECT_EQ(port.ErrorText(), "Called CBootloadPort::ReadPort() with comm-port closed") << "unchanged";
    ASSERT_EQ(window.messageBoxes.size(), 1u);
    EXPECT_EQ(
        window.messageBoxes[0],
        "CBootloadPort Critical Error|Comm port closed in CBootloadPort::FlushComm()\n\nContact program vendor\n");
    platform::SetMessageBoxWindow(nullptr);
}

}  // namespace
}  // namespace vantor
