// The export layer: the guard, the last-error buffer, opening and closing, and the registration.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "serial/pty_pair.h"
#include "support/last_error.h"
#include "support/recording_window.h"
#include "support/simulated_board.h"
#include "vantor.h"
#include "vantor_additions.h"

namespace {

using vantor::test::Dot;
using vantor::test::LastError;
using vantor::test::Log;
using vantor::test::PtyPair;
using vantor::test::RecordingWindow;
using vantor::test::SkippingTime;
using vantor::test::Text;

// The exports take no handle: the open port and the registered window belong to the whole process.
// Each test therefore has to leave both reset for the next one.
class Exports : public ::testing::Test {
protected:
    // A RecordingWindow is a local of the test body and is gone when this runs. The tests that
    // register one have closed the port or unregistered the window by their last line, so the
    // closing here has nothing to report to it.
    void TearDown() override
    {
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
    }
    SkippingTime time;
};

TEST_F(Exports, GuardedExportsRefuseToRunBeforeOpen)
{
    uint16_t version = 7;
    uint32_t serial = 7;
    int32_t signal = 7;
    uint8_t password[32] = {};
    int32_t count = 7;
    uint32_t received = 7;
    uint8_t major = 7;
    uint8_t minor = 7;
    const std::pair<const char*, std::function<int()>> cases[] = {
        {"PowerOn_VANTOR", [] { return PowerOn_VANTOR(); }},
        {"PowerOff_VANTOR", [] { return PowerOff_VANTOR(); }},
        {"InitializeAdapter_VANTOR", [] { return InitializeAdapter_VANTOR(); }},
        {"GetAdapterInfo_VANTOR", [&] { return GetAdapterInfo_VANTOR(&version, &serial); }},
        {"InitializeTarget_VANTOR", [] { return InitializeTarget_VANTOR(1); }},
        {"ResetTarget_VANTOR", [] { return ResetTarget_VANTOR(); }},
        {"PollTargetSignal_VANTOR", [&] { return PollTargetSignal_VANTOR(&signal); }},
        {"PortTx_VANTOR", [] { return PortTx_VANTOR(nullptr, 0); }},
        {"MassErase_VANTOR", [] { return MassErase_VANTOR(); }},
        {"MassEraseCompletely_VANTOR", [] { return MassEraseCompletely_VANTOR(); }},
        {"GetPasswordData_VANTOR", [&] { return GetPasswordData_VANTOR(password, 32, &count); }},
        {"RxData_VANTOR", [&] { return RxData_VANTOR(0x1000, password, 2, &received); }},
        {"TxData_VANTOR", [&] { return TxData_VANTOR(0x1000, password, 2, 1); }},
        {"VerifyData_VANTOR", [&] { return VerifyData_VANTOR(0x1000, password, 2); }},
        {"SectorErase_VANTOR", [] { return SectorErase_VANTOR(0x1000); }},
        {"LoadPC_VANTOR", [] { return LoadPC_VANTOR(0x1000); }},
        {"GetBootloaderVersion_VANTOR", [&] { return GetBootloaderVersion_VANTOR(&major, &minor); }},
        {"WriteFile_VANTOR", [] { return WriteFile_VANTOR("x.txt", 1, 1); }},
        {"ReadFile_VANTOR", [] { return ReadFile_VANTOR("x.txt", 1, 0x1000, 2); }},
        {"VerifyFile_VANTOR", [] { return VerifyFile_VANTOR("x.txt", 1); }},
        {"SetPatchFile_VANTOR", [] { return SetPatchFile_VANTOR("patch.txt"); }},
        {"IsPatchRequired_VANTOR", [] { return IsPatchRequired_VANTOR(); }},
        {"SetPasswordData_VANTOR", [&] { return SetPasswordData_VANTOR(password); }},
        {"SetPasswordFile_VANTOR", [] { return SetPasswordFile_VANTOR("x.txt", 1); }},
    };
    for (const auto& [name, call] : cases) {
        EXPECT_EQ(call(), 0) << name;
        EXPECT_EQ(LastError(), std::string(name) + "() called prior to Open_VANTOR()");
    }
    EXPECT_EQ(version, 0);
    EXPECT_EQ(serial, 0u);
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(count, 7) << "the password count is written only with a port";
    EXPECT_STREQ(GetProcessorType_VANTOR(), "");

    EXPECT_EQ(PortRx_VANTOR(nullptr, 0, 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(LastError(), "PortRx_VANTOR() called prior to Open_VANTOR()");
    EXPECT_EQ(IsOpen_VANTOR(), 0);
}

// The size includes the terminating zero and the result does not. A buffer of 8 thus takes
// "PowerOn" and returns 7, a buffer of 1 takes only the terminator and returns 0, and size 0
// leaves the buffer untouched.
TEST_F(Exports, LastErrorBufferHonoursTheCallersSize)
{
    char buffer[8] = "xxxxxxx";
    PowerOn_VANTOR();  // "PowerOn_VANTOR() called prior to Open_VANTOR()", 46 characters
    std::memcpy(buffer, "xxxxxxx", 8);
    EXPECT_EQ(GetLastError_VANTOR(buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'x') << "size 0 writes nothing";
    EXPECT_EQ(GetLastError_VANTOR(buffer, 1), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(GetLastError_VANTOR(buffer, 8), 7u);
    EXPECT_STREQ(buffer, "PowerOn");
    char large[100];
    // With room to spare the whole text is copied, so the result is its full length.
    EXPECT_EQ(GetLastError_VANTOR(large, sizeof large), 46u);
}

// The path alone has 3005 characters, so the message is far longer than what is kept: 1023
// characters and a terminator.
TEST_F(Exports, OverlongTextsAreCutAt1023Characters)
{
    const std::string path = "/tmp/" + std::string(3000, 'p');
    EXPECT_EQ(Open_VANTOR(path.c_str(), 9600), 0);
    // Larger than the kept text, so the cut can't come from the caller's size. The '#' filling
    // makes the terminator at index 1023 visible as something the call wrote.
    std::string buffer(2048, '#');
    EXPECT_EQ(GetLastError_VANTOR(buffer.data(), 2048), 1023u);
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(buffer.substr(0, 20), "Couldn't open /tmp/p");
}

// The version can be asked for with or without a port and must be the same both times. The two
// reserved exports pass the guard once a port is open but still return 0, with a different text.
TEST_F(Exports, VersionAndReservedExports)
{
    EXPECT_STREQ(GetVersion_VANTOR(), "01.03.01");
    // The test sends no reply from the far end, and opening still succeeds.
    PtyPair pty;
    ASSERT_EQ(Open_VANTOR(pty.Path().c_str(), 9600), 1) << LastError();
    EXPECT_EQ(PortTx_VANTOR(nullptr, 0), 0);
    EXPECT_EQ(LastError(), "PortTx_VANTOR() not implemented yet.");
    int32_t count = 3;
    EXPECT_EQ(PortRx_VANTOR(nullptr, 0, 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(LastError(), "PortRx_VANTOR() not implemented yet.");
    EXPECT_STREQ(GetVersion_VANTOR(), "01.03.01");
}

// The window has to be registered before opening, or the reports made during opening would be
// missed.
TEST_F(Exports, OpenPowersTheTargetDownAndReportsToAWindowRegisteredBefore)
{
    RecordingWindow window;
    // A mask of -1 has every bit set, so all kinds are delivered. 1124 is the message number that
    // must come back with each event.
    RegisterHWND_VANTOR(&window.window, 1124, -1);
    PtyPair pty;
    ASSERT_EQ(Open_VANTOR(pty.Path().c_str(), 9600), 1) << LastError();
    EXPECT_EQ(IsOpen_VANTOR(), 1);
    const std::vector<std::string> expected = {
        Log(NotifyLogHost, "Opened port " + pty.Path() + " at 9600 baud\n"),
        Text(1, ""),
        Text(0, "Powering down target"),
        Dot,
        Text(1, ""),
        Text(0, "Target powered down"),
    };
    EXPECT_EQ(window.events, expected);
    // These are all the bytes that opening may send.
    EXPECT_EQ(pty.Receive(), (std::vector<uint8_t>{'A', 'D', 'B', 'S', 'I'}));
    for (const uint32_t message : window.messages)
        EXPECT_EQ(message, 1124u);

    // Emptied so that the first and last events looked at below belong to closing.
    window.Clear();
    Close_VANTOR();
    EXPECT_EQ(IsOpen_VANTOR(), 0);
    EXPECT_EQ(window.events.back(), Log(NotifyLogHost, "Closed comm port\n"));
    EXPECT_EQ(window.events.front(), Text(1, ""));
    Close_VANTOR();  // closing twice does nothing
}

// One PowerOn_VANTOR() reports four text events and one log event, so the masks must yield 0, 4, 1
// and 4 + 1 = 5. The port is opened before any registration to keep its reports out of the count.
TEST_F(Exports, KindMaskSelectsWhatIsDelivered)
{
    PtyPair pty;
    ASSERT_EQ(Open_VANTOR(pty.Path().c_str(), 9600), 1);
    RecordingWindow window;
    const std::pair<int32_t, size_t> masks[] = {{0, 0}, {NotifyText, 4}, {NotifyLog, 1}, {-1, 5}};
    for (const auto& [mask, count] : masks) {
        window.Clear();
        // Registering again replaces the earlier mask and takes effect at once, with the port
        // still open.
        RegisterHWND_VANTOR(&window.window, 1124, mask);
        ASSERT_EQ(PowerOn_VANTOR(), 1);
        EXPECT_EQ(window.events.size(), count) << "mask " << mask;
        // The count alone wouldn't show which kind was held back.
        if (mask == NotifyText) {
            EXPECT_TRUE(window.Only("log:").empty());
        }
    }
    window.Clear();
    // The mask lets everything through here, so only the NULL window can stop the delivery.
    RegisterHWND_VANTOR(nullptr, 1124, -1);
    ASSERT_EQ(PowerOn_VANTOR(), 1);
    EXPECT_TRUE(window.events.empty()) << "nothing without a window";
}

// Shows the order of a switch between ports. The dot ahead of "Closed" belongs to closing the
// first port, and the dot after "Opened" to the power-down that opening performs on the second.
TEST_F(Exports, OpenWhileOpenClosesTheOldPortFirst)
{
    PtyPair first;
    PtyPair second;
    RecordingWindow window;
    RegisterHWND_VANTOR(&window.window, 1124, NotifyLog);
    ASSERT_EQ(Open_VANTOR(first.Path().c_str(), 9600), 1);
    window.Clear();
    ASSERT_EQ(Open_VANTOR(second.Path().c_str(), 9600), 1);
    const std::vector<std::string> expected = {
        Dot,
        Log(NotifyLogHost, "Closed comm port\n"),
        Log(NotifyLogHost, "Opened port " + second.Path() + " at 9600 baud\n"),
        Dot,
    };
    EXPECT_EQ(window.events, expected);

    window.Clear();
    // The old port is given up before the new one is tried, so a failed opening leaves no port
    // open instead of falling back to the second one.
    EXPECT_EQ(Open_VANTOR("/dev/vantor-no-such-port", 9600), 0);
    EXPECT_EQ(IsOpen_VANTOR(), 0);
    // The last error carries the system's reason on a second line, while the log entry below gives
    // the baud rate instead.
    EXPECT_EQ(LastError(), "Couldn't open /dev/vantor-no-such-port\nNo such file or directory");
    EXPECT_EQ(window.events.back(), Log(NotifyLogHost, "; Couldn't open /dev/vantor-no-such-port at 9600 baud\n"));
    EXPECT_EQ(PowerOff_VANTOR(), 0);
}

}  // namespace

namespace {

// Needs a board that answers, unlike the tests above. It has no fixture, so it closes the port
// itself while the board still exists.
TEST(ExportsOnBoard, AdapterIdentityReachesTheCaller)
{
    SkippingTime time;
    vantor::test::SimulatedBoard board;
    ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
    ASSERT_EQ(InitializeAdapter_VANTOR(), 1) << LastError();
    uint16_t version = 0;
    uint32_t serial = 0;
    ASSERT_EQ(GetAdapterInfo_VANTOR(&version, &serial), 1);
    EXPECT_EQ(version, 0x0203);
    EXPECT_EQ(serial, 12345678u);

    // The adapter has already been identified once by now, so this also shows that an earlier
    // success doesn't hide a later failure.
    board.adapter.SetFault(vantor::sim::IdentificationFault::BadCheckByte);
    EXPECT_EQ(InitializeAdapter_VANTOR(), 0);
    EXPECT_EQ(LastError(), "Unable to communicate with adapter");
    EXPECT_EQ(IsOpen_VANTOR(), 1) << "a failed operation leaves the port open";
    Close_VANTOR();
}

}  // namespace
