// The simulated board served as a network serial port: the port object reaches it through the real
// serial port class on an rfc2217:// name. Unlike a pseudo-terminal this carries RTS, which the
// simulated adapter then uses as the hardware does (high: the line is the target's), and CTS.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "bootload/bootload_port.h"
#include "serial/comm_port.h"
#include "support/last_error.h"
#include "support/recording_window.h"
#include "vantor.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/pty_server.h"
#include "vantor_sim/rfc2217_server.h"

namespace vantor {
namespace {

using vantor::test::LastError;

using namespace std::chrono_literals;
using test::RecordingWindow;
using test::SkippingTime;
namespace fs = std::filesystem;

std::unique_ptr<sim::Target> F149()
{
    return std::make_unique<sim::Msp430Target>(*sim::FindMsp430Profile("F149"));
}

class NetworkBoard : public ::testing::Test {
protected:
    NetworkBoard() : adapter({}, F149()), server(adapter) {}

    void SetUp() override
    {
        ASSERT_TRUE(server.Start()) << server.ErrorText();
        port.RegisterWindow(&window.window, 1124, -1);
        ASSERT_EQ(port.Open(server.PortName(), 9600), 1) << port.ErrorText();
    }

    void Forget()
    {
        server.ClearLineRequests();
        adapter.Recorded().Clear();
    }

    // The adapter commands recognised so far, after waiting for count of them: a step may end with
    // a write that the server has not handed on yet.
    std::vector<std::string> Commands(size_t count) const
    {
        adapter.Recorded().WaitUntil(
            [&](const auto&, const auto& events) {
                return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const sim::Event& e) {
                           return e.kind == sim::EventKind::Command;
                       })) >= count;
            },
            5s);
        return adapter.Recorded().EventNames(sim::EventKind::Command);
    }

    SkippingTime time;
    sim::Adapter adapter;
    sim::Rfc2217Server server;
    RecordingWindow window;
    CBootloadPort port;
};

std::vector<std::string> Repeat(const std::string& command, int times)
{
    return std::vector<std::string>(static_cast<size_t>(times), command);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every power, adapter, target and poll command starts by lowering RTS; the target commands end
// with it high and a poll puts it back. The adapter only hears a command while RTS is low, so a
// command sent with RTS high would be missing from what it recognised.
TEST_F(NetworkBoard, RtsFramesEveryAdapterCommand)
{
    const auto initialize = Join({{"ADBSI"}, Repeat("B", 5), {"ABEHP", "ABEH", "HDEDEDCEU"}});
    const auto reset = Join({{"ADBSI"}, Repeat("B", 5), {"ABEHP", "TC", "@"}});
    int32_t signal = 0;
    const struct {
        const char* name;
        std::function<int()> run;
        std::vector<std::string> commands;
        bool rtsAfter;
    } steps[] = {
        {"initialize adapter", [&] { return port.InitializeAdapter(); }, {"ADBSI", "ABEN", "L", "O"}, false},
        {"power on", [&] { return port.PowerOn(); }, {"ABEHP"}, false},
        {"initialize target", [&] { return port.InitializeTarget(1); }, initialize, true},
        {"poll with RTS high", [&] { return port.PollBLTGTSIG(signal); }, {"V"}, true},
        {"power off", [&] { return port.PowerOff(); }, {"ADBSI"}, false},
        {"poll with RTS low", [&] { return port.PollBLTGTSIG(signal); }, {"V"}, false},
        {"reset target", [&] { return port.ResetTarget(); }, reset, true},
        {"initialize target without power-off", [&] { return port.InitializeTarget(0); },
         Join({Repeat("B", 5), {"ABEHP", "ABEH", "HDEDEDCEU"}}), true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Forget();
        ASSERT_EQ(step.run(), 1) << port.ErrorText();
        EXPECT_EQ(Commands(step.commands.size()), step.commands);
        const std::vector<std::string> requests = server.LineRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.front(), "RTS low");
        EXPECT_EQ(adapter.Rts(), step.rtsAfter);
        EXPECT_EQ(port.RtsState(), step.rtsAfter ? 1 : 0);
        for (const auto& byte : adapter.Recorded().Bytes())
            EXPECT_FALSE(byte.toTarget) << "byte " << int(byte.value) << " went to the target";
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "DTR high"), 0);
    }
    EXPECT_EQ(adapter.Mode(), sim::TargetMode::Bootloader);
}

TEST_F(NetworkBoard, TargetSignalIsReadFromCts)
{
    for (const int level : {1, 0, 1}) {
        for (const bool rtsHigh : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "signal " << level << (rtsHigh ? ", RTS high" : ", RTS low"));
            adapter.SetTargetSignal(level);
            rtsHigh ? port.SetRTS() : port.ClearRTS();
            int32_t signal = 7;
            ASSERT_EQ(port.PollBLTGTSIG(signal), 1) << port.ErrorText();
            EXPECT_EQ(signal, level);
            EXPECT_EQ(adapter.Cts(), level == 0);
            EXPECT_EQ(adapter.Rts(), rtsHigh) << "restored after the poll";
        }
    }
}

TEST_F(NetworkBoard, DtrStaysClearedFromOpenToClose)
{
    ASSERT_EQ(port.InitializeAdapter(), 1);
    ASSERT_EQ(port.InitializeTarget(1), 1);
    ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    ASSERT_EQ(port.ResetTarget(), 1);
    port.Close();
    const auto requests = server.LineRequests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "DTR low"), 1) << "Open clears it once";
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "DTR high"), 0);
    EXPECT_FALSE(server.Dtr());
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 4),
              (std::vector<std::string>{"baud 9600", "data 8", "parity even", "stop 1"}));
}

// A server left running keeps only the newest line requests, however many jobs it serves.
TEST(NetworkServer, KeepsTheNewestLineRequests)
{
    sim::Adapter adapter;
    sim::Rfc2217Server server(adapter, 4);
    ASSERT_TRUE(server.Start()) << server.ErrorText();
    CCommPort port;
    ASSERT_EQ(port.Open(server.PortName(), 9600), 1) << port.ErrorText();
    ASSERT_EQ(port.SetDTR(1), 1);
    ASSERT_EQ(port.SetRTS(1), 1);
    ASSERT_EQ(port.SetDTR(0), 1);
    ASSERT_EQ(port.SetRTS(0), 1);
    // Each request is noted before it is answered, and each was waited for.
    EXPECT_EQ(server.LineRequests(), (std::vector<std::string>{"DTR high", "RTS high", "DTR low", "RTS low"}));
    server.ClearLineRequests();
    EXPECT_TRUE(server.LineRequests().empty());
}

// A server that loses the host mid-session: the operation fails, and the port can be opened again.
TEST_F(NetworkBoard, ReopensAfterTheServerDroppedTheConnection)
{
    ASSERT_EQ(port.InitializeTarget(1), 1) << port.ErrorText();
    server.DropConnection();
    EXPECT_EQ(port.MassErase(), 0);
    ASSERT_EQ(port.Open(server.PortName(), 9600), 1) << port.ErrorText();
    EXPECT_EQ(server.Connections(), 2);
    ASSERT_EQ(port.InitializeTarget(1), 1) << port.ErrorText();
    EXPECT_EQ(port.MassErase(), 1) << port.ErrorText();
}

// The same job through the exports over both transports: the target must receive the same bytes
// and end with the same memory. The image holds every byte value, IAC and CR included.
class WholeJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vantor-rfc2217-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        image = (dir / "image.txt").string();
        std::ofstream out(image);
        out << "@1100\n";
        for (int i = 0; i < 1024; ++i) {
            char text[4];
            std::snprintf(text, sizeof text, "%02X", (i * 37 + i / 256) & 0xFF);
            out << text << ((i % 16 == 15) ? '\n' : ' ');
        }
        out << "q\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs erase, write with verify, verify and read back; returns what the target received.
    void Run(const std::string& portName, sim::Adapter& adapter, std::vector<uint8_t>& targetBytes,
             std::vector<uint8_t>& memory)
    {
        SkippingTime time;
        RecordingWindow window;
        RegisterHWND_VANTOR(&window.window, 1124, -1);
        ASSERT_EQ(Open_VANTOR(portName.c_str(), 9600), 1) << LastError();
        ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
        ASSERT_EQ(MassErase_VANTOR(), 1) << LastError();
        const std::vector<uint8_t> erased(32, 0xFF);
        ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
        ASSERT_EQ(WriteFile_VANTOR(image.c_str(), VantorFileTiTxt, 1), 1) << LastError();
        ASSERT_EQ(VerifyFile_VANTOR(image.c_str(), VantorFileTiTxt), 1) << LastError();
        const std::string copy = (dir / "copy.txt").string();
        ASSERT_EQ(ReadFile_VANTOR(copy.c_str(), VantorFileTiTxt, 0x1100, 1024), 1) << LastError();
        ASSERT_EQ(VerifyFile_VANTOR(copy.c_str(), VantorFileTiTxt), 1) << LastError();
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
        for (const auto& byte : adapter.Recorded().Bytes())
            if (byte.toTarget)
                targetBytes.push_back(byte.value);
        adapter.WithTarget([&](sim::Target& t) { memory = static_cast<sim::Msp430Target&>(t).Dump(0x1100, 1024); });
    }

    fs::path dir;
    std::string image;
};

TEST_F(WholeJob, WriteVerifyAndReadAsOverThePseudoTerminal)
{
    std::vector<uint8_t> overPty, overNetwork, memoryPty, memoryNetwork;
    {
        sim::Adapter adapter({}, F149());
        sim::PtyServer server(adapter);
        ASSERT_TRUE(server.Start()) << server.ErrorText();
        ASSERT_NO_FATAL_FAILURE(Run(server.DevicePath(), adapter, overPty, memoryPty));
    }
    {
        sim::Adapter adapter({}, F149());
        sim::Rfc2217Server server(adapter);
        ASSERT_TRUE(server.Start()) << server.ErrorText();
        ASSERT_NO_FATAL_FAILURE(Run(server.PortName(), adapter, overNetwork, memoryNetwork));
    }
    EXPECT_GT(overNetwork.size(), 1024u);
    EXPECT_EQ(overNetwork, overPty);
    EXPECT_EQ(memoryNetwork, memoryPty);
    std::vector<uint8_t> expected(1024);
    for (int i = 0; i < 1024; ++i)
        expected[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 37 + i / 256) & 0xFF);
    EXPECT_EQ(memoryNetwork, expected);
}

}  // namespace
}  // namespace vantor
