// The backend seam's promises, one table run against every backend: termios on a pseudo-terminal,
// the Win32 comm functions under Wine on a pseudo-terminal of the Linux side, and RFC 2217 against
// a scripted server (on Winsock in the Windows build). A row's expectations differ only where the
// lines do (a pty has no modem lines, the network has them; the system's texts and codes).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "network/scripted_server.h"
#include "serial/backend_factory.h"
#include "serial/comm_backend.h"
#include "serial/comm_port.h"
#include "serial/far_end.h"
#include "serial/manual_clock.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct BackendRow {
    const char* name;
    std::function<std::unique_ptr<test::FarEnd>()> makeFarEnd;
    // A name of the same kind that nothing answers, and the reason opening it gives.
    std::function<std::string()> missingName;
    const char* missingReason;
    const char* secondOpenReason;  // null where the system lets a second open through
    int hangUpError;               // what Read reports once the far end is gone
    bool modemLines;
    // Without modem lines: the system's code for the calls the line cannot do.
    int noModemLinesError;
};

// The system's code of the last failed call: errno, or GetLastError on Windows.
int LastSystemError()
{
#ifdef _WIN32
    return static_cast<int>(::GetLastError());
#else
    return errno;
#endif
}

void ClearSystemError()
{
#ifdef _WIN32
    ::SetLastError(0);
#else
    errno = 0;
#endif
}

void PrintTo(const BackendRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string UnusedNetworkPort()
{
    return "rfc2217://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
}

#ifdef _WIN32
const BackendRow Backends[] = {
#ifdef VANTOR_PTY_BRIDGE
    // Under Wine, with Wine's texts. Its serial driver on a pty: the modem-line functions are not
    // supported (ERROR_NOT_SUPPORTED); share mode 0 does not hold a character device, so a second
    // open succeeds where a COM port on Windows refuses it; once the master is gone the device
    // refuses ClearCommError with ERROR_NOT_READY, which the backend reports as the hang-up.
    {"Win32OnWinePty", [] { return test::MakeWinePtyFarEnd(VANTOR_PTY_BRIDGE); },
     [] { return std::string("Z:\\dev\\vantor-no-such-port"); }, "File not found.", nullptr, ERROR_NOT_READY, false,
     ERROR_NOT_SUPPORTED},
#endif
    {"Rfc2217", test::MakeRfc2217FarEnd, UnusedNetworkPort, "Connection refused.",
     "The server closed the connection during Telnet negotiation: the port is likely in use by another program (a "
     "device server serves one connection a port)",
     ECONNRESET, true, 0},
};
#else
const BackendRow Backends[] = {
    {"TermiosOnPty", test::MakePtyFarEnd, [] { return std::string("/dev/vantor-no-such-port"); },
     "No such file or directory", "In use by another program (Device or resource busy)", EIO, false, ENOTTY},
    {"Rfc2217", test::MakeRfc2217FarEnd, UnusedNetworkPort, "Connection refused",
     "The server closed the connection during Telnet negotiation: the port is likely in use by another program (a "
     "device server serves one connection a port)",
     ECONNRESET, true, 0},
};
#endif

std::string RowName(const ::testing::TestParamInfo<BackendRow>& row)
{
    return row.param.name;
}

// A wait that must end long before this unless something hangs.
constexpr auto HangBound = 10s;
// Longer than HangBound, so that a wait that ignores its cause and runs out its time fails.
constexpr int LongWaitMs = 20000;

class BackendBehaviour : public ::testing::TestWithParam<BackendRow> {
protected:
    void SetUp() override
    {
        farEnd = GetParam().makeFarEnd();
        std::string reason;
        backend = Open(&reason);
        ASSERT_NE(backend, nullptr) << reason;
    }

    // The open as CCommPort does it; null on failure, with the reason of the step that failed.
    std::unique_ptr<CommBackend> Open(std::string* reason) const
    {
        auto opened = MakeCommBackend(farEnd->PortName());
        if (!opened->OpenDevice(farEnd->PortName(), *reason))
            return nullptr;
        if (!opened->ReadLineSettings() || !opened->ApplyLineSettings(9600) || !opened->ApplyTimeouts()) {
            *reason = "line settings refused";
            opened->CloseDevice();
            return nullptr;
        }
        return opened;
    }

    // Until the backend holds count bytes for Read; false if they do not come within the bound.
    bool WaitForQueued(uint32_t count) const
    {
        const auto bound = Clock::now() + HangBound;
        for (;;) {
            uint32_t errors = 0;
            CommQueueStatus queue;
            if (!backend->GetStatus(errors, queue))
                return false;
            if (queue.cbInQue >= count)
                return true;
            if (Clock::now() >= bound)
                return false;
            backend->WaitReadable(100);
        }
    }

    std::vector<uint8_t> ReadAll(uint32_t wanted) const
    {
        std::vector<uint8_t> bytes(wanted);
        uint32_t got = 0;
        int error = 0;
        EXPECT_TRUE(backend->Read(bytes.data(), wanted, got, error)) << error;
        bytes.resize(got);
        return bytes;
    }

    std::unique_ptr<test::FarEnd> farEnd;
    std::unique_ptr<CommBackend> backend;
};

TEST_P(BackendBehaviour, OpensClosesAndOpensAgain)
{
    backend->CloseDevice();
    backend->CloseDevice();  // a second close does nothing
    std::string reason;
    backend = Open(&reason);
    ASSERT_NE(backend, nullptr) << "the first close gave the port up: " << reason;

    const std::string missing = GetParam().missingName();
    auto other = MakeCommBackend(missing);
    EXPECT_FALSE(other->OpenDevice(missing, reason));
    EXPECT_EQ(reason, GetParam().missingReason);
}

TEST_P(BackendBehaviour, SecondOpenWhileTheFirstHoldsThePort)
{
    auto second = MakeCommBackend(farEnd->PortName());
    std::string reason;
    if (GetParam().secondOpenReason != nullptr) {
        EXPECT_FALSE(second->OpenDevice(farEnd->PortName(), reason)) << "the port is the first one's";
        EXPECT_EQ(reason, GetParam().secondOpenReason);
    } else {
        // The row's system does not keep the device to the first open: the second open takes it
        // too, and giving it up leaves the first one working.
        ASSERT_TRUE(second->OpenDevice(farEnd->PortName(), reason)) << reason;
        second->CloseDevice();
        farEnd->Send({0x42});
        ASSERT_TRUE(WaitForQueued(1));
        EXPECT_EQ(ReadAll(4), std::vector<uint8_t>{0x42});
    }

    backend->CloseDevice();
    auto third = Open(&reason);
    EXPECT_NE(third, nullptr) << "the close gave the port up: " << reason;
}

TEST_P(BackendBehaviour, ReadReturnsAtOnceWithWhatIsBuffered)
{
    EXPECT_TRUE(ReadAll(16).empty()) << "nothing there: no waiting, no failure";
    farEnd->Send({0x90, 0x12, 0x34});
    ASSERT_TRUE(WaitForQueued(3));
    EXPECT_EQ(ReadAll(2), (std::vector<uint8_t>{0x90, 0x12})) << "at most what was wanted";
    EXPECT_EQ(ReadAll(16), (std::vector<uint8_t>{0x34})) << "fewer than wanted is a success";
    EXPECT_TRUE(ReadAll(16).empty());
}

// Bytes with a meaning somewhere (Telnet's IAC 0xFF, CR, LF, NUL, XON, XOFF) pass both ways
// unchanged: the line is raw and has no software flow control.
TEST_P(BackendBehaviour, WrittenBytesReachTheFarEndAndComeBackUnchanged)
{
    const std::vector<uint8_t> bytes{0x80, 0xFF, 0xFF, 0x0D, 0x00, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0x1A};
    uint32_t written = 0;
    int error = 0;
    ASSERT_TRUE(backend->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), written, error)) << error;
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(farEnd->Receive(bytes.size()), bytes);

    farEnd->Send(bytes);
    ASSERT_TRUE(WaitForQueued(static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(ReadAll(64), bytes);
}

TEST_P(BackendBehaviour, WaitReadableWakesOnAByteAndTimesOutOtherwise)
{
    EXPECT_EQ(backend->WaitReadable(1), WaitResult::TimedOut);

    // The byte may come before the wait begins or during it: either way the wait ends with it.
    std::thread sender([&] {
        std::this_thread::sleep_for(20ms);
        farEnd->Send({0x5A});
    });
    const auto start = Clock::now();
    const WaitResult woke = backend->WaitReadable(LongWaitMs);
    const auto waited = Clock::now() - start;
    sender.join();
    EXPECT_EQ(woke, WaitResult::Readable);
    EXPECT_LT(waited, HangBound) << "woke by the byte, not by the time-out";
    EXPECT_EQ(backend->WaitReadable(0), WaitResult::Readable) << "still there: at once";
    EXPECT_EQ(ReadAll(4), std::vector<uint8_t>{0x5A});
}

TEST_P(BackendBehaviour, PurgeInputDropsWhatWasReceived)
{
    farEnd->Send({1, 2, 3, 4});
    ASSERT_TRUE(WaitForQueued(4));
    backend->PurgeInput();
    uint32_t errors = 0;
    CommQueueStatus queue;
    ASSERT_TRUE(backend->GetStatus(errors, queue));
    EXPECT_EQ(queue.cbInQue, 0u);
    EXPECT_TRUE(ReadAll(16).empty());

    farEnd->Send({5});
    ASSERT_TRUE(WaitForQueued(1)) << "what comes after the purge is kept";
    EXPECT_EQ(ReadAll(16), std::vector<uint8_t>{5});
}

// Once the far end is gone every call says so, and none waits out a long time-out for it.
TEST_P(BackendBehaviour, HangUpIsReportedWithoutWaiting)
{
    farEnd->HangUp();
    const auto start = Clock::now();
    EXPECT_EQ(backend->WaitReadable(LongWaitMs), WaitResult::HungUp);
    EXPECT_EQ(backend->WaitReadable(LongWaitMs), WaitResult::HungUp) << "and again";
    EXPECT_LT(Clock::now() - start, HangBound);

    uint8_t buffer[8];
    uint32_t got = 9;
    int error = 0;
    EXPECT_FALSE(backend->Read(buffer, sizeof buffer, got, error));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(error, GetParam().hangUpError);

    const uint8_t byte = 0x80;
    uint32_t written = 9;
    error = 0;
    EXPECT_FALSE(backend->Write(&byte, 1, written, error));
    EXPECT_EQ(written, 0u);
    EXPECT_NE(error, 0);

    uint32_t errors = 0;
    CommQueueStatus queue;
    EXPECT_FALSE(backend->GetStatus(errors, queue));
    uint32_t bits = 0;
    EXPECT_FALSE(backend->GetModemStatus(bits));
    EXPECT_FALSE(backend->SetRts(true));
    backend->PurgeInput();
    backend->CloseDevice();
}

TEST_P(BackendBehaviour, ModemLinesWhereTheLineHasThem)
{
    if (!GetParam().modemLines) {
        // A pty refuses the modem-line calls with the row's code; its status still works, without
        // errors.
        const int refused = GetParam().noModemLinesError;
        ClearSystemError();
        EXPECT_FALSE(backend->SetDtr(true));
        EXPECT_EQ(LastSystemError(), refused);
        ClearSystemError();
        EXPECT_FALSE(backend->SetRts(false));
        EXPECT_EQ(LastSystemError(), refused);
        uint32_t bits = 0;
        ClearSystemError();
        EXPECT_FALSE(backend->GetModemStatus(bits));
        EXPECT_EQ(LastSystemError(), refused);
        uint32_t errors = 0xFF;
        CommQueueStatus queue;
        EXPECT_TRUE(backend->GetStatus(errors, queue));
        EXPECT_EQ(errors, 0u);
        return;
    }
    EXPECT_TRUE(backend->SetDtr(true));
    EXPECT_EQ(farEnd->Dtr(), true);
    EXPECT_TRUE(backend->SetRts(false));
    EXPECT_EQ(farEnd->Rts(), false);
    EXPECT_TRUE(backend->SetRts(true));
    EXPECT_EQ(farEnd->Rts(), true);
    EXPECT_TRUE(backend->SetDtr(false));
    EXPECT_EQ(farEnd->Dtr(), false);

    uint32_t bits = 0;
    farEnd->SetModemInputs(ModemCts | ModemCarrier);
    ASSERT_TRUE(backend->GetModemStatus(bits));
    EXPECT_EQ(bits, uint32_t{ModemCts | ModemCarrier});
    farEnd->SetModemInputs(ModemDsr);
    ASSERT_TRUE(backend->GetModemStatus(bits));
    EXPECT_EQ(bits, uint32_t{ModemDsr});
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendBehaviour, ::testing::ValuesIn(Backends), RowName);

// The port over each backend once the far end is gone: reads fail with the system's code, and a
// caller's wait loop (the engine polls until its deadline) is paced by the port rather than spun.
class PortOnHungUpLine : public ::testing::TestWithParam<BackendRow> {};

TEST_P(PortOnHungUpLine, FailsWithTheCodeAndKeepsThePace)
{
    auto farEnd = GetParam().makeFarEnd();
    CCommPort port;
    ASSERT_EQ(port.Open(farEnd->PortName(), 9600), 1) << port.ErrorText();
    farEnd->HangUp();

    test::ManualClock clock;
    // Until the port sees the hang-up (the network's needs a moment to arrive); then each wait
    // sleeps its whole time on the library's clock, which the test's clock records.
    for (int i = 0; i < 200 && clock.sleeps.empty(); ++i)
        EXPECT_FALSE(port.WaitForMoreInput(50));
    ASSERT_EQ(clock.sleeps, std::vector<std::chrono::milliseconds>{50ms});
    EXPECT_FALSE(port.WaitForMoreInput(30));
    EXPECT_EQ(clock.sleeps.back(), 30ms);

    uint8_t buffer[4];
    uint32_t read = 7;
    EXPECT_EQ(port.ReadPort(buffer, sizeof buffer, read), 0);
    char expected[40];
    std::snprintf(expected, sizeof expected, "ReadPort failed, %08X", static_cast<unsigned>(GetParam().hangUpError));
    EXPECT_EQ(port.ErrorText(), expected);
    EXPECT_EQ(read, 0u);
    uint32_t errors = 0;
    CommQueueStatus queue;
    EXPECT_EQ(port.GetStatus(errors, queue), 0);
    EXPECT_EQ(port.ErrorText(), "Unable to clear comm errors");
    EXPECT_TRUE(port.IsOpen()) << "open until closed";
}

INSTANTIATE_TEST_SUITE_P(Backends, PortOnHungUpLine, ::testing::ValuesIn(Backends), RowName);

}  // namespace
}  // namespace vantor
