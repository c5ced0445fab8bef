// The serial port on a network port name against servers that misbehave in the ways real ones do:
// what the user reads in each case, and that nothing hangs.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <vector>

#include "bootload/bootload_port.h"
#include "network/scripted_server.h"
#include "serial/comm_port.h"
#include "serial/rfc2217_backend.h"
#include "serial/trace_capture.h"
#include "support/recording_window.h"
#include "vantor.h"

namespace vantor {
namespace {

using test::Flood;
using test::ScriptedServer;
using test::ServerBehaviour;

std::vector<uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(NetworkPortOpen, FailuresSayWhatTheServerDid)
{
    const struct {
        const char* name;
        ServerBehaviour server;
        const char* text;  // after "Couldn't open NAME\n", or the whole text when it starts with "Couldn't"
    } cases[] = {
        {"silent server", {.silent = true}, "No answer to the COM port control option (RFC 2217) within 2000 ms"},
        {"option refused", {.refuseOption = true}, "The server refused the COM port control option (RFC 2217)"},
        {"hangs up at once",
         {.hangUpAtOnce = true},
         "The server closed the connection during Telnet negotiation: the port is likely in use by another program "
         "(a device server serves one connection a port)"},
        {"says why and hangs up",
         {.hangUpAtOnce = true, .banner = Bytes("Port already in use\r\n")},
         "The server closed the connection during Telnet negotiation, saying \"Port already in use\""},
        {"commands unanswered", {.answerCommands = false}, "Couldn't get comm state for %s"},
        {"other parity set", {.parity = 1}, "Couldn't set comm state to 9600 baud for %s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.server);
        CCommPort port;
        EXPECT_EQ(port.Open(server.PortName(), 9600), 0);
        EXPECT_FALSE(port.IsOpen());
        std::string expected = c.text;
        if (expected.rfind("Couldn't", 0) == 0)
            expected.replace(expected.find("%s"), 2, server.PortName());
        else
            expected = "Couldn't open " + server.PortName() + "\n" + expected;
        EXPECT_EQ(port.ErrorText(), expected);
    }

    CCommPort port;
    const std::string refused = "rfc2217://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
    EXPECT_EQ(port.Open(refused, 9600), 0);
    EXPECT_EQ(port.ErrorText(), "Couldn't open " + refused + "\nConnection refused");
    EXPECT_EQ(port.Open("rfc2217://host-without-port", 9600), 0);
    EXPECT_EQ(port.ErrorText(),
              "Couldn't open rfc2217://host-without-port\nNot a network port name: expected rfc2217://host:port");
    EXPECT_EQ(port.Open("rfc2217://vantor-no-such-host.invalid:2217", 9600), 0);
    EXPECT_EQ(port.ErrorText().rfind("Couldn't open rfc2217://vantor-no-such-host.invalid:2217\nCannot resolve "
                                     "vantor-no-such-host.invalid: ",
                                     0),
              0u)
        << port.ErrorText();
}

// Backends made for port names get these time-outs while it lives.
class ScopedDefaultTimeouts {
public:
    explicit ScopedDefaultTimeouts(const Rfc2217Timeouts& timeouts) : saved_(SetDefaultRfc2217Timeouts(timeouts)) {}
    ~ScopedDefaultTimeouts() { SetDefaultRfc2217Timeouts(saved_); }

private:
    Rfc2217Timeouts saved_;
};

// A server that negotiates without end, in a flood or a trickle, before or after it takes the COM
// port option: the whole open runs against the connect time-out, not against the time-out of each
// answer, and fails with an open failure. Each answer is given far longer than the open, so an
// open that waited per answer, or kept reading a flood, would blow the bound.
TEST(NetworkPortOpen, EndlessNegotiationEndsAtTheConnectTimeOut)
{
    const ScopedDefaultTimeouts timeouts({.connectMs = 300, .answerMs = 60000, .writeStallMs = 60000});
    const std::string notSettled =
        "Couldn't open %s\nNo connection within 300 ms: Telnet negotiation did not settle the COM port control "
        "option (RFC 2217)";
    const struct {
        const char* name;
        ServerBehaviour server;
        std::string text;
    } cases[] = {
        {"flood before the option", {.flood = Flood::BeforeOption}, notSettled},
        {"trickle before the option", {.flood = Flood::BeforeOption, .trickle = true}, notSettled},
        {"flood after the option", {.flood = Flood::AfterOption}, "Couldn't get comm state for %s"},
        {"trickle after the option", {.flood = Flood::AfterOption, .trickle = true}, "Couldn't get comm state for %s"},
    };
    test::RecordingWindow window;
    RegisterHWND_VANTOR(&window.window, 1124, -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.server);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Open_VANTOR(server.PortName().c_str(), 9600), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "bound: the open's 0.3 s";
        EXPECT_EQ(IsOpen_VANTOR(), 0);
        char text[512] = {};
        GetLastError_VANTOR(text, sizeof text);
        std::string expected = c.text;
        expected.replace(expected.find("%s"), 2, server.PortName());
        EXPECT_EQ(text, expected);
    }
    RegisterHWND_VANTOR(nullptr, 1024, 0);
}

TEST(NetworkPortOpen, BannerIsNotData)
{
    ScriptedServer server({.banner = {'H', 'i', '\r', '\n'}});
    CCommPort port;
    ASSERT_EQ(port.Open(server.PortName(), 9600), 1) << port.ErrorText();
    uint8_t buffer[8];
    uint32_t read = 9;
    EXPECT_EQ(port.ReadPort(buffer, sizeof buffer, read), 1);
    EXPECT_EQ(read, 0u);
}

TEST(NetworkPort, LineErrorsAreReadAndCleared)
{
    ScriptedServer server({.lineStateAfterSettings = 0x04 | 0x01});  // parity error, data ready
    CCommPort port;
    ASSERT_EQ(port.Open(server.PortName(), 9600), 1) << port.ErrorText();
    uint32_t errors = 0;
    CommQueueStatus queue;
    ASSERT_EQ(port.GetStatus(errors, queue), 1);
    EXPECT_EQ(errors, uint32_t{CommErrorRxParity});
    ASSERT_EQ(port.GetStatus(errors, queue), 1);
    EXPECT_EQ(errors, 0u);
}

// A server that never confirms DTR or RTS (ser2net on a pseudo-terminal does this): the line
// requests fail with the port's texts, the data still flows, and only the first one waits.
TEST(NetworkPort, UnconfirmedLinesFailButDataFlows)
{
    ScriptedServer server({.answerLines = false});
    CCommPort port;
    ASSERT_EQ(port.Open(server.PortName(), 9600), 1) << port.ErrorText();
    EXPECT_EQ(port.ErrorText(), "Couldn't clear RTS on port " + server.PortName()) << "Open's own line requests";
    EXPECT_EQ(port.SetRTS(1), 0);
    EXPECT_EQ(port.ErrorText(), "Couldn't set RTS on port " + server.PortName());
    EXPECT_EQ(port.SetDTR(0), 0);
    EXPECT_EQ(port.ErrorText(), "Couldn't clear DTR on port " + server.PortName());
    const uint8_t bytes[] = {0x41, 0xFF, 0x0D, 0x00};
    uint32_t written = 0;
    ASSERT_EQ(port.WritePort(bytes, sizeof bytes, written), 1);
    EXPECT_EQ(written, sizeof bytes);
    // Flush waits for the purge's answer, which comes after the data.
    ASSERT_EQ(port.Flush(), 1);
    EXPECT_EQ(server.Data(), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

// The server hangs up while the engine waits for the bootstrap loader's answer to a sync: the
// operation fails within its time-out, and from then on every operation fails with its own text.
TEST(NetworkPort, DroppedConnectionFailsEveryOperationWithoutHanging)
{
    test::SkippingTime time;
    ScriptedServer server({.hangUpAfterData = 1});
    CBootloadPort engine;
    ASSERT_EQ(engine.Open(server.PortName(), 9600), 1) << engine.ErrorText();
    EXPECT_EQ(engine.Sync(), 0);
    EXPECT_EQ(engine.ErrorText(), "Unable to read ack\nComm receive timed-out, 0 bytes available (00000000)");

    EXPECT_EQ(engine.PowerOn(), 0);
    EXPECT_EQ(engine.ErrorText(), "WritePort failed, 00000068") << "ECONNRESET";

    CCommPort port;
    ScriptedServer other({.hangUpAfterData = 1});
    ASSERT_EQ(port.Open(other.PortName(), 9600), 1);
    uint32_t written = 0;
    const uint8_t byte = 0x80;
    ASSERT_EQ(port.WritePort(&byte, 1, written), 1);
    uint32_t errors = 0;
    CommQueueStatus queue;
    for (int i = 0; i < 200 && port.GetStatus(errors, queue) == 1; ++i)
        port.WaitForMoreInput(50);
    EXPECT_EQ(port.ErrorText(), "Unable to clear comm errors") << "the hang-up is seen";
    uint8_t buffer[4];
    uint32_t read = 7;
    EXPECT_EQ(port.ReadPort(buffer, sizeof buffer, read), 0);
    EXPECT_EQ(port.ErrorText(), "ReadPort failed, 00000068");
    uint32_t bits = 0xFF;
    EXPECT_EQ(port.GetCommModemStatus(bits), 0);
    EXPECT_EQ(port.ErrorText(), "Unable to get comm status");
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(port.SetRTS(1), 0);
    EXPECT_EQ(port.ErrorText(), "Couldn't set RTS on port " + other.PortName());
    EXPECT_EQ(port.Flush(), 1) << "purges are not checked";
    EXPECT_TRUE(port.IsOpen()) << "the port stays open until closed, as with a vanished device";
}

// What the backend finds out reaches the wire trace (`vantor -v`) as lines of their own, in
// words, besides the port's fixed texts.
struct TraceRow {
    const char* name;
    ServerBehaviour server;
    bool opens;
    std::vector<std::string> notes;  // after "open NAME at 9600 baud"; %s is the port name
};

void PrintTo(const TraceRow& row, std::ostream* out)
{
    *out << row.name;
}

const TraceRow TraceRows[] = {
    {"settings_granted",
     {},
     true,
     {"connected to 127.0.0.1 port %p", "the server took the COM port control option (RFC 2217)",
      "the server's line before: baud rate 9600, data size 8, parity 3, stop size 1",
      "the server set 9600 baud, 8 data bits, even parity, 1 stop bit, no flow control", "DTR low", "RTS low"}},
    {"rate_refused",
     {.baudRate = 0},
     false,
     {"connected to 127.0.0.1 port %p", "the server took the COM port control option (RFC 2217)",
      "the server's line before: baud rate 9600, data size 8, parity 3, stop size 1",
      "Asked for 9600 baud, the server set 0", "Couldn't set comm state to 9600 baud for %s"}},
    {"other_parity_set",
     {.parity = 1},
     false,
     {"connected to 127.0.0.1 port %p", "the server took the COM port control option (RFC 2217)",
      "the server's line before: baud rate 9600, data size 8, parity 3, stop size 1",
      "COM port command 3 (parity): asked for 3, the server set 1", "Couldn't set comm state to 9600 baud for %s"}},
    {"option_refused",
     {.refuseOption = true},
     false,
     {"connected to 127.0.0.1 port %p", "Couldn't open %s; The server refused the COM port control option (RFC 2217)"}},
};

class NetworkPortTrace : public ::testing::TestWithParam<TraceRow> {};

TEST_P(NetworkPortTrace, ReasonsAreLinesOfTheirOwn)
{
    ScriptedServer server(GetParam().server);
    test::TraceCapture capture;
    CCommPort port;
    EXPECT_EQ(port.Open(server.PortName(), 9600), GetParam().opens ? 1 : 0) << port.ErrorText();
    const std::string portNumber = server.PortName().substr(server.PortName().rfind(':') + 1);
    std::vector<std::string> expected{"open " + server.PortName() + " at 9600 baud"};
    for (std::string note : GetParam().notes) {
        if (const size_t at = note.find("%s"); at != std::string::npos)
            note.replace(at, 2, server.PortName());
        if (const size_t at = note.find("%p"); at != std::string::npos)
            note.replace(at, 2, portNumber);
        expected.push_back(note);
    }
    EXPECT_EQ(capture.Notes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, NetworkPortTrace, ::testing::ValuesIn(TraceRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(NetworkPortTrace, ALostConnectionIsNamed)
{
    ScriptedServer server({.hangUpAfterData = 1});
    test::TraceCapture capture;
    CCommPort port;
    ASSERT_EQ(port.Open(server.PortName(), 9600), 1) << port.ErrorText();
    const uint8_t byte = 0x80;
    uint32_t count = 0;
    ASSERT_EQ(port.WritePort(&byte, 1, count), 1);
    uint32_t errors = 0;
    CommQueueStatus queue;
    for (int i = 0; i < 200 && port.GetStatus(errors, queue) == 1; ++i)
        port.WaitForMoreInput(50);
    uint8_t buffer[4];
    EXPECT_EQ(port.ReadPort(buffer, sizeof buffer, count), 0);
    const std::vector<std::string> notes = capture.Notes();
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(notes.end() - 4, notes.end()),
              (std::vector<std::string>{"RTS low", "The server closed the connection", "Unable to clear comm errors",
                                        "ReadPort failed, 00000068"}));
}

}  // namespace
}  // namespace vantor
