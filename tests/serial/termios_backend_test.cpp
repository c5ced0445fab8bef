// What only termios has: the settings found at open come back at close (after a failed open
// too), and rates without a Bxxx constant need termios2, which a driver may lack.
#include <gtest/gtest.h>

#include <cerrno>

#include "serial/comm_port.h"
#include "serial/pty_pair.h"
#include "serial/termios_backend.h"
#include "serial/termios_settings.h"
#include "serial/trace_capture.h"

namespace vantor {
namespace {

using test::PtyPair;

// What another program may have left on the port: a cooked terminal at 19200 baud that hangs up
// on close.
termios CookedSettings(const PtyPair& pty)
{
    termios t = pty.SlaveSettings();
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    t.c_cflag |= HUPCL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 5;
    cfsetspeed(&t, B19200);
    return t;
}

void ExpectSameSettings(const termios& actual, const termios& expected, const char* when)
{
    EXPECT_EQ(actual.c_iflag, expected.c_iflag) << when;
    EXPECT_EQ(actual.c_oflag, expected.c_oflag) << when;
    EXPECT_EQ(actual.c_cflag, expected.c_cflag) << when;
    EXPECT_EQ(actual.c_lflag, expected.c_lflag) << when;
    EXPECT_EQ(actual.c_cc[VMIN], expected.c_cc[VMIN]) << when;
    EXPECT_EQ(actual.c_cc[VTIME], expected.c_cc[VTIME]) << when;
    EXPECT_EQ(cfgetospeed(&actual), cfgetospeed(&expected)) << when;
}

TEST(TermiosRestore, CloseGivesBackTheSettingsFoundAtOpen)
{
    PtyPair pty;
    const termios cooked = CookedSettings(pty);
    pty.SetSlaveSettings(cooked);
    ExpectSameSettings(pty.SlaveSettings(), cooked, "the pty took the cooked settings");

    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1) << port.ErrorText();
    const termios open = pty.SlaveSettings();
    EXPECT_FALSE(open.c_lflag & ICANON) << "the open made the line raw";
    EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B9600));
    port.Close();
    ExpectSameSettings(pty.SlaveSettings(), cooked, "after Close");

    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);
    port.Open("/dev/vantor-no-such-port", 9600);
    ExpectSameSettings(pty.SlaveSettings(), cooked, "after an Open of another port closed it");
}

TEST(TermiosRestore, ARateWithoutConstantComesBackToo)
{
    PtyPair pty;
    ASSERT_TRUE(SetArbitraryBaudRate(pty.Slave(), 14400)) << "this kernel's ptys take any rate";
    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1) << port.ErrorText();
    int32_t rate = 0;
    EXPECT_FALSE(ReadArbitraryBaudRate(pty.Slave(), rate)) << "9600 is a Bxxx rate";
    port.Close();
    ASSERT_TRUE(ReadArbitraryBaudRate(pty.Slave(), rate));
    EXPECT_EQ(rate, 14400);
}

// Stand-ins for the termios2 call, counting how often it was asked.
int termios2Calls = 0;

bool WorkingTermios2(int fd, int32_t baudRate)
{
    ++termios2Calls;
    return SetArbitraryBaudRate(fd, baudRate);
}

bool MissingTermios2(int /*fd*/, int32_t /*baudRate*/)
{
    ++termios2Calls;
    errno = ENOTTY;
    return false;
}

struct RateRow {
    const char* name;
    int32_t rate;
    TermiosBackend::ArbitraryRateSetter termios2;
    bool applies;
    int termios2Calls;  // during ApplyLineSettings
    const char* note;   // the trace's reason when the rate is refused
};

void PrintTo(const RateRow& row, std::ostream* out)
{
    *out << row.name;
}

const RateRow RateRows[] = {
    {"standard_rate_without_termios2", 9600, MissingTermios2, true, 0, nullptr},
    {"high_standard_rate_without_termios2", 921600, MissingTermios2, true, 0, nullptr},
    {"other_rate_with_termios2", 14400, WorkingTermios2, true, 1, nullptr},
    {"other_rate_without_termios2", 14400, MissingTermios2, false, 1,
     "14400 baud has no Bxxx constant and the driver has no termios2 (Inappropriate ioctl for device): only "
     "standard rates"},
};

class TermiosRates : public ::testing::TestWithParam<RateRow> {};

// The steps of CCommPort's Open; a refused rate fails it ("Couldn't set comm state..."), after the
// rest of the settings went in, and the close still gives back what was found.
TEST_P(TermiosRates, ApplyOrFailAndGiveBackTheSettings)
{
    const RateRow& row = GetParam();
    PtyPair pty;
    const termios cooked = CookedSettings(pty);
    pty.SetSlaveSettings(cooked);

    test::TraceCapture capture;
    const auto trace = platform::WireTrace::Start();
    TermiosBackend backend(row.termios2);
    backend.SetTrace(trace.get());
    std::string reason;
    ASSERT_TRUE(backend.OpenDevice(pty.Path(), reason)) << reason;
    ASSERT_TRUE(backend.ReadLineSettings());
    termios2Calls = 0;
    EXPECT_EQ(backend.ApplyLineSettings(row.rate), row.applies);
    EXPECT_EQ(termios2Calls, row.termios2Calls);
    EXPECT_FALSE(pty.SlaveSettings().c_lflag & ICANON) << "the other settings went in";
    const std::vector<std::string> notes = capture.Notes();
    if (row.note != nullptr) {
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back(), row.note);
    }

    backend.CloseDevice();
    ExpectSameSettings(pty.SlaveSettings(), cooked, "after CloseDevice");
}

INSTANTIATE_TEST_SUITE_P(Rows, TermiosRates, ::testing::ValuesIn(RateRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor
