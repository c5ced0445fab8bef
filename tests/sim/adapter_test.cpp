#include "vantor_sim/adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantor::sim {
namespace {

using std::chrono::milliseconds;

const TimePoint T0 = TimePoint{} + std::chrono::hours(1);

std::span<const uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Sends command strings the way the host does: each written at once, then a pause.
class Host {
public:
    explicit Host(Adapter& adapter, TimePoint start = T0) : adapter_(adapter), now_(start) {}

    void Send(std::string_view bytes, milliseconds pause = milliseconds(100))
    {
        adapter_.Receive(Bytes(bytes), now_);
        now_ += pause;
    }
    void SendAll(const std::vector<std::string>& commands)
    {
        for (const std::string& command : commands)
            Send(command);
    }
    TimePoint Now() const { return now_; }

private:
    Adapter& adapter_;
    TimePoint now_;
};

const std::vector<std::string> FiveReleases{"B", "B", "B", "B", "B"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What the host sends to start the bootstrap loader, with and without powering off first, and to
// reset the target into its program.
const std::vector<std::string> EntryWithoutPowerOff = Join({FiveReleases, {"ABEHP", "ABEH", "HDEDEDCEU"}});
const std::vector<std::string> EntryWithPowerOff = Join({{"ADBSI"}, EntryWithoutPowerOff});
const std::vector<std::string> ResetIntoApplication = Join({{"ADBSI"}, FiveReleases, {"ABEHP", "TC", "@"}});

// A stand-in for the bootstrap loader: frames are 0x80 and three more bytes; the end of a frame is
// acknowledged with 0x90 after 5 ms of processing. Logs every call from the adapter.
class FrameTarget final : public Target {
public:
    explicit FrameTarget(std::vector<std::string>& log) : log_(log) {}

    std::string_view Name() const override { return "frame target"; }
    void PowerOn(TimePoint) override { log_.push_back("power on"); }
    void PowerOff(TimePoint) override { log_.push_back("power off"); }
    void EnterBootloader(TimePoint) override
    {
        log_.push_back("bootloader");
        received_ = 0;
    }
    void RunApplication(TimePoint) override { log_.push_back("application"); }
    void Receive(uint8_t byte, TimePoint, TargetLink& link) override
    {
        log_.push_back("byte " + HexBytes(std::span(&byte, 1)));
        if (received_ == 0 && byte != 0x80)
            return;
        if (++received_ < 4)
            return;
        received_ = 0;
        const uint8_t ack = 0x90;
        link.Note("frame", "acknowledged");
        link.Answer(std::span(&ack, 1), milliseconds(5), "ack");
    }
    bool InFrame() const override { return received_ > 0; }

private:
    std::vector<std::string>& log_;
    int received_ = 0;
};

struct SequenceCase {
    std::string name;
    std::vector<std::string> before;  // brings the target into the starting state; not checked
    std::vector<std::string> steps;
    TargetMode mode;
    std::vector<std::string> modeEvents;  // during steps
};

// Keeps the test names that ctest lists short.
void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdapterSequences : public testing::TestWithParam<SequenceCase> {};

TEST_P(AdapterSequences, ReachTheirMode)
{
    const SequenceCase& c = GetParam();
    Adapter adapter;
    Host host(adapter);
    host.SendAll(c.before);
    adapter.Recorded().Clear();
    host.SendAll(c.steps);
    // A command waiting for the next byte would not have acted yet.
    EXPECT_TRUE(adapter.PendingCommand().empty());
    EXPECT_EQ(adapter.Mode(), c.mode) << ModeName(adapter.Mode());
    EXPECT_EQ(adapter.Recorded().EventNames(EventKind::Mode), c.modeEvents);
    EXPECT_TRUE(adapter.Recorded().EventNames(EventKind::Unknown).empty());
}

INSTANTIATE_TEST_SUITE_P(
    HostSequences, AdapterSequences,
    testing::Values(
        SequenceCase{
            "EntryFromOff", {}, EntryWithoutPowerOff, TargetMode::Bootloader, {"application", "reset", "bootloader"}},
        SequenceCase{"EntryWithPowerOffFromBootloader",
                     EntryWithPowerOff,
                     EntryWithPowerOff,
                     TargetMode::Bootloader,
                     {"off", "application", "reset", "bootloader"}},
        // Releasing the lines does not disturb a running bootstrap loader; ABEH resets it.
        SequenceCase{"EntryWithoutPowerOffFromBootloader",
                     EntryWithPowerOff,
                     EntryWithoutPowerOff,
                     TargetMode::Bootloader,
                     {"reset", "bootloader"}},
        SequenceCase{"ResetFromBootloader",
                     EntryWithPowerOff,
                     ResetIntoApplication,
                     TargetMode::Application,
                     {"off", "application", "reset", "application"}},
        SequenceCase{
            "ResetFromOff", {}, ResetIntoApplication, TargetMode::Application, {"application", "reset", "application"}},
        SequenceCase{"PowerOffFromBootloader", EntryWithPowerOff, {"ADBSI"}, TargetMode::Off, {"off"}},
        SequenceCase{"PowerOnRunsTheProgram", {}, {"ABEHP"}, TargetMode::Application, {"application"}},
        // The pattern needs the drivers that ABEH switches on, and a supplied target.
        SequenceCase{"EntryPatternWithoutHold", {}, {"ABEHP", "HDEDEDCEU"}, TargetMode::Application, {"application"}},
        SequenceCase{"EntryPatternWithoutSupply", {}, {"ABEH", "HDEDEDCEU"}, TargetMode::Off, {}},
        SequenceCase{"PowerOnWithResetHeld", {}, {"ABEH", "ABEHP"}, TargetMode::Reset, {"reset"}},
        SequenceCase{"ReleaseStartsAHeldTarget",
                     {},
                     {"ABEHP", "TC", "B"},
                     TargetMode::Application,
                     {"application", "reset", "application"}},
        SequenceCase{"ReleaseResetWithoutHold", EntryWithPowerOff, {"@"}, TargetMode::Bootloader, {}},
        // Power-on twice is not a power cycle.
        SequenceCase{"PowerOnWhileOn", EntryWithPowerOff, {"ABEHP"}, TargetMode::Bootloader, {}}),
    [](const testing::TestParamInfo<SequenceCase>& row) { return row.param.name; });

TEST(Adapter, RecordsTheHostsCommandsAndDecidesAbehOnTheNextByte)
{
    Adapter adapter;
    Host host(adapter);
    host.SendAll(EntryWithPowerOff);
    EXPECT_EQ(adapter.Recorded().EventNames(EventKind::Command),
              (std::vector<std::string>{"ADBSI", "B", "B", "B", "B", "B", "ABEHP", "ABEH", "HDEDEDCEU"}));

    // ABEH alone acts only once the following byte shows it is not ABEHP.
    Adapter waiting;
    Host second(waiting);
    second.SendAll({"ABEHP", "ABEH"});
    EXPECT_EQ(waiting.Mode(), TargetMode::Application);
    EXPECT_EQ(waiting.PendingCommand(), (std::vector<uint8_t>{'A', 'B', 'E', 'H'}));
    second.Send("V");
    EXPECT_EQ(waiting.Mode(), TargetMode::Reset);
    EXPECT_EQ(waiting.Recorded().EventNames(EventKind::Command), (std::vector<std::string>{"ABEHP", "ABEH", "V"}));
}

TEST(Adapter, TargetSignalDrivesCtsWhenSampled)
{
    const struct {
        int signal;
        bool cts;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        AdapterOptions options;
        options.targetSignal = c.signal;
        Adapter adapter(options);
        Host host(adapter);
        host.Send("V");
        EXPECT_EQ(adapter.Cts(), c.cts);
        // CTS keeps the sample until the next V.
        adapter.SetTargetSignal(1 - c.signal);
        EXPECT_EQ(adapter.Cts(), c.cts);
        host.Send("V");
        EXPECT_EQ(adapter.Cts(), !c.cts);
    }
}

TEST(Adapter, AnswersIdentificationWithConfiguredIdentityAndFault)
{
    AdapterOptions options;
    options.identity = {1, 7, 0x12345678};
    Adapter adapter(options);
    Host host(adapter);
    host.SendAll({"ABEN", "L"});
    EXPECT_EQ(adapter.TakeDue(host.Now()),
              (std::vector<uint8_t>{0x08, 0x78, 0x07, 0x01, 0x78, 0x56, 0x34, 0x12, 0x64}));

    // Settings changed at run time apply to the next request.
    for (const IdentificationFault fault : AllFaults()) {
        SCOPED_TRACE(FaultName(fault));
        adapter.SetFault(fault);
        host.Send("L");
        EXPECT_EQ(adapter.TakeDue(host.Now()), IdentificationAnswer(options.identity, fault));
    }
}

TEST(Adapter, DelayedIdentificationAnswerWaitsEvenInFastMode)
{
    AdapterOptions options;
    options.answerDelay = milliseconds(3000);
    Adapter adapter(options);
    adapter.Receive('L', T0);
    const std::vector<OutgoingByte> outbox = adapter.Outbox();
    ASSERT_EQ(outbox.size(), IdentificationAnswerLength);
    for (const OutgoingByte& byte : outbox)
        EXPECT_EQ(byte.due, T0 + milliseconds(3000));
    EXPECT_EQ(adapter.NextDue(), T0 + milliseconds(3000));
    EXPECT_TRUE(adapter.TakeDue(T0 + milliseconds(2999)).empty());
    EXPECT_EQ(adapter.TakeDue(T0 + milliseconds(3000)).size(), IdentificationAnswerLength);
    EXPECT_FALSE(adapter.NextDue().has_value());
}

// At 11000 baud one 8E1 character takes exactly 1 ms.
AdapterOptions RealTimeOneMillisecondPerByte()
{
    AdapterOptions options;
    options.timing = WireTiming::RealTime(11000);
    return options;
}

std::vector<TimePoint> DueTimes(const Adapter& adapter)
{
    std::vector<TimePoint> times;
    for (const OutgoingByte& byte : adapter.Outbox())
        times.push_back(byte.due);
    return times;
}

std::vector<TimePoint> Milliseconds(TimePoint start, int first, int count)
{
    std::vector<TimePoint> times;
    for (int i = 0; i < count; ++i)
        times.push_back(start + milliseconds(first + i));
    return times;
}

TEST(Adapter, RealTimingSerialisesReceivedBytes)
{
    Adapter adapter(RealTimeOneMillisecondPerByte());
    adapter.Receive(Bytes("ABEN"), T0);           // one read: all four arrived together
    adapter.Receive('O', T0 + milliseconds(10));  // after a pause the line is idle again
    std::vector<TimePoint> complete;
    for (const ReceivedByte& byte : adapter.Recorded().Bytes()) {
        complete.push_back(byte.complete);
        EXPECT_EQ(byte.arrived, byte.value == 'O' ? T0 + milliseconds(10) : T0);
    }
    EXPECT_EQ(complete, (std::vector<TimePoint>{T0 + milliseconds(1), T0 + milliseconds(2), T0 + milliseconds(3),
                                                T0 + milliseconds(4), T0 + milliseconds(11)}));
    const std::vector<Event> events = adapter.Recorded().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].time, T0 + milliseconds(4));
    EXPECT_EQ(events[1].time, T0 + milliseconds(11));
}

TEST(Adapter, RealTimingSendsAnswersOneCharacterTimeApart)
{
    Adapter adapter(RealTimeOneMillisecondPerByte());
    // "L" complete at 1 ms; its answer leaves from 2 ms to 10 ms. The second "L" is complete at
    // 2 ms but the transmitter is busy until 10 ms.
    adapter.Receive(Bytes("LL"), T0);
    std::vector<TimePoint> expected = Milliseconds(T0, 2, 9);
    const std::vector<TimePoint> second = Milliseconds(T0, 11, 9);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(DueTimes(adapter), expected);
    EXPECT_EQ(adapter.TakeDue(T0 + milliseconds(5)).size(), 4u);
    EXPECT_EQ(adapter.NextDue(), T0 + milliseconds(6));

    // The answer delay adds to the reception time.
    Adapter delayed(RealTimeOneMillisecondPerByte());
    delayed.SetAnswerDelay(milliseconds(100));
    delayed.Receive('L', T0);
    EXPECT_EQ(DueTimes(delayed), Milliseconds(T0, 102, 9));
}

TEST(Adapter, ByteRecordKeepsOrderTimesAndClears)
{
    Adapter adapter;
    Host host(adapter);
    host.Send("ABEN", milliseconds(7));
    host.Send("Z");
    const std::vector<ReceivedByte> bytes = adapter.Recorded().Bytes();
    ASSERT_EQ(bytes.size(), 5u);
    EXPECT_EQ(adapter.Recorded().ByteValues(), (std::vector<uint8_t>{'A', 'B', 'E', 'N', 'Z'}));
    EXPECT_EQ(bytes[3].complete, T0);  // fast: complete on arrival
    EXPECT_EQ(bytes[4].arrived, T0 + milliseconds(7));
    const std::vector<Event> events = adapter.Recorded().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "ABEN");
    EXPECT_EQ(events[1].kind, EventKind::Unknown);
    EXPECT_EQ(events[1].detail, "5A");
    adapter.Recorded().Clear();
    EXPECT_TRUE(adapter.Recorded().Bytes().empty());
    EXPECT_TRUE(adapter.Recorded().Events().empty());
}

TEST(Adapter, RoutesBootloaderTrafficToTheTargetByProtocol)
{
    std::vector<std::string> log;
    Adapter adapter({}, std::make_unique<FrameTarget>(log));
    Host host(adapter);
    host.SendAll(EntryWithPowerOff);
    EXPECT_EQ(log, (std::vector<std::string>{"power on", "application", "bootloader"}));
    log.clear();
    adapter.Recorded().Clear();

    // Letters inside a frame are the target's; after it, letters are adapter commands again.
    host.Send(std::string("\x80"
                          "BLV",
                          4));
    host.Send("V");
    EXPECT_EQ(log, (std::vector<std::string>{"byte 80", "byte 42", "byte 4C", "byte 56"}));
    std::vector<bool> toTarget;
    for (const ReceivedByte& byte : adapter.Recorded().Bytes())
        toTarget.push_back(byte.toTarget);
    EXPECT_EQ(toTarget, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(adapter.Recorded().EventNames(EventKind::Command), (std::vector<std::string>{"V"}));
    EXPECT_EQ(adapter.Recorded().EventNames(EventKind::Target), (std::vector<std::string>{"frame"}));
    EXPECT_EQ(adapter.TakeDue(host.Now()), (std::vector<uint8_t>{0x90}));
}

TEST(Adapter, SendsNothingToATargetOutsideItsBootstrapLoader)
{
    std::vector<std::string> log;
    Adapter adapter({}, std::make_unique<FrameTarget>(log));
    Host host(adapter);
    host.SendAll(ResetIntoApplication);
    EXPECT_EQ(log, (std::vector<std::string>{"power on", "application", "application"}));
    log.clear();
    host.Send("\x80");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(adapter.Recorded().EventNames(EventKind::Unknown), (std::vector<std::string>{"unknown"}));
}

TEST(Adapter, CommandInProgressEndsBeforeATargetByteIsRouted)
{
    // ABEH waits for its next byte; when that is a sync byte, ABEH holds the target in reset first,
    // so the sync byte finds no bootstrap loader.
    std::vector<std::string> log;
    Adapter adapter({}, std::make_unique<FrameTarget>(log));
    Host host(adapter);
    host.SendAll(EntryWithPowerOff);
    log.clear();
    host.Send("ABEH\x80");
    EXPECT_EQ(adapter.Mode(), TargetMode::Reset);
    EXPECT_TRUE(log.empty());
}

TEST(Adapter, TargetAnswersFollowWireAndProcessingTime)
{
    const struct {
        const char* name;
        AdapterOptions options;
        milliseconds due;  // after the frame's first byte arrived
    } cases[] = {
        {"fast", AdapterOptions{}, milliseconds(0)},
        // Four bytes complete at 4 ms, 5 ms processing, then one character time for the answer.
        {"real time", RealTimeOneMillisecondPerByte(), milliseconds(10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        Adapter adapter(c.options, std::make_unique<FrameTarget>(log));
        Host host(adapter);
        host.SendAll(EntryWithPowerOff);
        const TimePoint start = host.Now();
        host.Send(std::string("\x80\x10\x00\x00", 4));
        EXPECT_EQ(DueTimes(adapter), (std::vector<TimePoint>{start + c.due}));
    }
}

TEST(Adapter, RtsChangesAreRecordedOnce)
{
    Adapter adapter;
    adapter.SetRts(true, T0);
    adapter.SetRts(true, T0 + milliseconds(1));
    adapter.SetRts(false, T0 + milliseconds(2));
    EXPECT_FALSE(adapter.Rts());
    EXPECT_EQ(adapter.Recorded().EventNames(EventKind::Rts), (std::vector<std::string>{"RTS high", "RTS low"}));
}

// With RTS high and the loader not running, nothing ends the stream of bytes to the target: it is
// traced in lines of at most 256 bytes as it comes, not gathered until an adapter byte turns up.
TEST(Adapter, UnheardTargetBytesAreTracedInBoundedLines)
{
    Adapter adapter;
    std::vector<std::size_t> lineBytes;
    adapter.SetTrace([&](const std::string& line) {
        if (line.find("host>") == std::string::npos)
            return;
        std::size_t count = 0;
        for (std::size_t at = line.find("41"); at != std::string::npos; at = line.find("41", at + 2))
            ++count;
        lineBytes.push_back(count);
    });
    adapter.SetRtsRouting(true);
    adapter.SetRts(true, T0);
    adapter.Receive(std::vector<uint8_t>(1000, 0x41), T0);
    EXPECT_EQ(lineBytes, (std::vector<std::size_t>{256, 256, 256}));
    EXPECT_EQ(adapter.Mode(), TargetMode::Off);
}

TEST(Adapter, TraceShowsBytesDecoded)
{
    Adapter adapter;
    std::vector<std::string> lines;
    adapter.SetTrace([&](const std::string& line) { lines.push_back(line); });
    Host host(adapter);
    host.SendAll({"ABEHP", "ADBSI", "L", "Q"});
    const std::vector<std::string> expected{
        "[   0.000] host>     41 42 45 48 50  ABEHP  target supply on",
        "[   0.000] target    application (power-up with lines released)",
        "[   0.100] host>     41 44 42 53 49  ADBSI  target supply off",
        "[   0.100] target    off (supply off)",
        "[   0.200] host>     4C  L  identification request",
        "[   0.200] adapter<  08 78 03 02 4E 61 BC 00 10  identification v2.3 serial 12345678",
        "[   0.300] host>     51  unknown",
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace vantor::sim
