// The wire trace: its line format on the library's clock, its switch, and what a port writes into
// it. Read through the trace's sink, never by timing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "serial/comm_port.h"
#include "serial/manual_clock.h"
#ifdef _WIN32
#include <windows.h>

#include "platform/system_text_win32.h"
#else
#include "serial/pty_pair.h"
#endif
#include "platform/wire_trace.h"
#include "serial/trace_capture.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::TraceCapture;

struct FormatRow {
    const char* name;
    std::chrono::microseconds at;  // since the trace started
    std::function<void(const platform::WireTrace&)> write;
    std::vector<std::string> lines;
};

void PrintTo(const FormatRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<uint8_t> Eighteen{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                    0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0xFF};

const FormatRow FormatRows[] = {
    {"sent_byte_at_the_start",
     0us,
     [](const auto& t) { t.Bytes("tx", Eighteen.data(), 1); },
     {"[     0.000 ms] tx 00"}},
    {"microseconds_are_not_rounded_away",
     12345us,
     [](const auto& t) {
         const uint8_t b[] = {0x90, 0xAB};
         t.Bytes("rx", b, 2);
     },
     {"[    12.345 ms] rx 90 AB"}},
    {"last_microsecond_of_a_millisecond",
     999999us,
     [](const auto& t) {
         const uint8_t b = 0x80;
         t.Bytes("tx", &b, 1);
     },
     {"[   999.999 ms] tx 80"}},
    {"long_runs_go_on_with_the_same_stamp",
     1s,
     [](const auto& t) { t.Bytes("rx", Eighteen.data(), Eighteen.size()); },
     {"[  1000.000 ms] rx 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "[  1000.000 ms] rx 10 FF"}},
    {"nothing_for_no_bytes", 5ms, [](const auto& t) { t.Bytes("tx", Eighteen.data(), 0); }, {}},
    {"note_with_line_breaks_stays_one_line",
     20006us,
     [](const auto& t) { t.Note("Couldn't open COM9\nNo such file or directory"); },
     {"[    20.006 ms] -- Couldn't open COM9; No such file or directory"}},
    {"past_a_quarter_hour_the_stamp_grows",
     20min,
     [](const auto& t) { t.Note("still here"); },
     {"[1200000.000 ms] -- still here"}},
};

class WireTraceFormat : public ::testing::TestWithParam<FormatRow> {};

TEST_P(WireTraceFormat, StampsEachLine)
{
    ManualClock clock;
    TraceCapture capture;
    const platform::WireTrace trace(platform::Now());
    clock.Advance(GetParam().at);
    GetParam().write(trace);
    EXPECT_EQ(capture.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Rows, WireTraceFormat, ::testing::ValuesIn(FormatRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(WireTraceSwitch, OnOnlyForAValueOtherThanZero)
{
    const std::pair<const char*, bool> cases[] = {
        {nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true},
    };
    for (const auto& [value, on] : cases) {
        TraceCapture capture(value);
        EXPECT_EQ(platform::WireTrace::Start() != nullptr, on) << (value ? value : "unset");
    }
}

#ifndef _WIN32
// What `vantor -v` shows of a session on a pseudo-terminal, line by line.
TEST(PortTrace, ShowsTheOpenTheBytesTheLinesAndTheClose)
{
    test::PtyPair pty;
    ManualClock clock;
    TraceCapture capture;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);

    clock.Advance(12345us);
    const uint8_t sync = 0x80;
    uint32_t count = 0;
    ASSERT_EQ(port.WritePort(&sync, 1, count), 1);
    ASSERT_EQ(pty.ReceiveCount(1), std::vector<uint8_t>{0x80});

    clock.Advance(1500us);
    pty.Send({0x90});
    uint32_t errors = 0;
    CommQueueStatus queue;
    for (int i = 0; i < 100 && port.GetStatus(errors, queue) == 1 && queue.cbInQue == 0; ++i)
        port.WaitForMoreInput(100);
    uint8_t answer = 0;
    ASSERT_EQ(port.ReadPort(&answer, 1, count), 1);
    ASSERT_EQ(count, 1u);

    clock.Advance(2ms);
    port.Flush();
    port.Close();

    const std::string p = pty.Path();
    EXPECT_EQ(capture.lines, (std::vector<std::string>{
                                 "[     0.000 ms] -- open " + p + " at 9600 baud",
                                 "[     0.000 ms] -- a pseudo-terminal: no parity, no modem lines, no line-error "
                                 "counters (ENOTTY)",
                                 "[     0.000 ms] -- DTR low",
                                 "[     0.000 ms] -- Couldn't clear DTR on port " + p,
                                 "[     0.000 ms] -- RTS low",
                                 "[     0.000 ms] -- Couldn't clear RTS on port " + p,
                                 "[    12.345 ms] tx 80",
                                 "[    13.845 ms] rx 90",
                                 "[    15.845 ms] -- purge",
                                 "[    15.845 ms] -- closed",
                             }));
}

TEST(PortTrace, SilentWhenOff)
{
    test::PtyPair pty;
    TraceCapture capture(nullptr);
    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);
    const uint8_t sync = 0x80;
    uint32_t count = 0;
    ASSERT_EQ(port.WritePort(&sync, 1, count), 1);
    EXPECT_EQ(port.Open("/dev/vantor-no-such-port", 9600), 0);
    EXPECT_TRUE(capture.lines.empty());
}

#endif

TEST(PortTrace, FailedOpenSaysWhy)
{
#ifdef _WIN32
    // The system's own text, which Wine words differently from Windows.
    const std::string name = "COM199";
    const std::string why = platform::WindowsErrorText(ERROR_FILE_NOT_FOUND);
#else
    const std::string name = "/dev/vantor-no-such-port";
    const std::string why = "No such file or directory";
#endif
    TraceCapture capture;
    CCommPort port;
    EXPECT_EQ(port.Open(name, 9600), 0);
    EXPECT_EQ(capture.Notes(), (std::vector<std::string>{
                                   "open " + name + " at 9600 baud",
                                   "Couldn't open " + name + "; " + why,
                               }));
}

}  // namespace
}  // namespace vantor
