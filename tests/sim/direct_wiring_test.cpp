// A target wired straight to the host's port: powered from the start, DTR on its reset line and RTS
// on its TEST line (asserted = low), every byte to the target, and the line's framing timing it.
#include "vantor_sim/direct_wiring.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "bsl_host.h"
#include "vantor_sim/msp430_target.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

std::unique_ptr<Target> F169()
{
    return std::make_unique<Msp430Target>(*FindMsp430Profile("F169"));
}

// Steps on the modem lines as a host sets them: "D+" asserts DTR, "D-" releases it, "R+" and "R-"
// likewise for RTS.
void SetLines(SerialDevice& device, const std::string& steps, TimePoint time)
{
    std::istringstream words(steps);
    for (std::string step; words >> step;) {
        ASSERT_EQ(step.size(), 2u) << step;
        const bool asserted = step[1] == '+';
        if (step[0] == 'D')
            device.SetDtr(asserted, time);
        else
            device.SetRts(asserted, time);
    }
}

struct LineSequence {
    const char* name;
    const char* steps;
    TargetMode mode;
};

void PrintTo(const LineSequence& row, std::ostream* os)
{
    *os << row.name;
}

class DirectLines : public ::testing::TestWithParam<LineSequence> {};

// Opening a port asserts both lines (reset held, TEST low); the rest is the host's sequence.
TEST_P(DirectLines, StartWhatTheResetAndTestPinsSay)
{
    DirectWiring device({}, F169(), HostStart);
    BslHost host(device);
    SetLines(device, GetParam().steps, host.Now());
    EXPECT_EQ(device.Mode(), GetParam().mode);
    const bool loader = GetParam().mode == TargetMode::Bootloader;
    EXPECT_EQ(TargetOf(device).State() == Msp430State::Loader, loader);
    EXPECT_EQ(host.Sync(), loader ? Ack : Nothing);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DirectLines,
    ::testing::Values(
        // TEST rises twice while reset is low, reset rises while TEST is high, then TEST falls.
        LineSequence{"EntrySequence", "D+ R+ R- R+ R- D- R+", TargetMode::Bootloader},
        LineSequence{"EntryWithThreeTestPulses", "D+ R+ R- R+ R- R+ R- D- R+", TargetMode::Bootloader},
        LineSequence{"PlainReset", "D+ R+ D-", TargetMode::Application},
        LineSequence{"OneTestRiseIsNotEnough", "D+ R+ R- D- R+", TargetMode::Application},
        LineSequence{"TestPulsedBeforeResetFell", "R+ R- R+ R- D+ D- R+", TargetMode::Application},
        LineSequence{"ResetHeld", "D+ R+ R- R+ R-", TargetMode::Reset},
        LineSequence{"ResetAfterTheLoader", "D+ R+ R- R+ R- D- R+ D+ D-", TargetMode::Application}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DirectWiring, IsPoweredFromTheStart)
{
    const struct {
        std::string name;
        bool startInLoader;
        TargetMode mode;
        Bytes syncAnswer;
    } cases[] = {
        {"RunningItsProgram", false, TargetMode::Application, Nothing},
        {"InItsLoader", true, TargetMode::Bootloader, Ack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectOptions options;
        options.startInLoader = c.startInLoader;
        DirectWiring device(options, F169(), HostStart);
        BslHost host(device);
        EXPECT_EQ(device.Mode(), c.mode);
        EXPECT_TRUE(device.ResetPin());
        EXPECT_EQ(host.Sync(), c.syncAnswer);
    }
}

// No adapter listens: letters are bytes for the loader like any other, and each is recorded as
// the target's.
TEST(DirectWiring, GivesEveryByteToTheTarget)
{
    DirectOptions options;
    options.startInLoader = true;
    DirectWiring device(options, F169(), HostStart);
    BslHost host(device);
    EXPECT_EQ(host.Values(Bytes{'A', 'B', 'E', 'H', 'P'}), Nothing);
    EXPECT_EQ(device.Mode(), TargetMode::Bootloader);
    EXPECT_EQ(host.Password(), Ack);
    EXPECT_EQ(host.Read(0x0FF0, 2), (Bytes{0xF1, 0x69}));
    for (const ReceivedByte& byte : device.Recorded().Bytes())
        EXPECT_TRUE(byte.toTarget);
    EXPECT_TRUE(device.Recorded().EventNames(EventKind::Command).empty());
}

struct FramingCost {
    const char* name;
    LineSettings line;
    Duration byteTime;
};

void PrintTo(const FramingCost& row, std::ostream* os)
{
    *os << row.name;
}

class LineTiming : public ::testing::TestWithParam<FramingCost> {};

// A sync and its acknowledge in real time: the sync is complete one character after it was sent,
// the acknowledge one character after that. 12000 baud makes a bit 83,333 ns.
TEST_P(LineTiming, CostsTheCharactersOfTheHostsFraming)
{
    DirectOptions options;
    options.timing = WireTiming::RealTime(9600);
    options.startInLoader = true;
    DirectWiring device(options, F169(), HostStart);
    BslHost host(device);
    device.SetLineSettings(GetParam().line, host.Now());
    const TimePoint sent = host.Now();
    const std::vector<OutgoingByte> answer = host.Exchange(Bytes{bsl::Sync});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].due - sent, 2 * GetParam().byteTime);
    EXPECT_EQ(device.Line(), GetParam().line);
    EXPECT_EQ(device.Recorded().EventNames(EventKind::Line), std::vector<std::string>{"line"});
}

INSTANTIATE_TEST_SUITE_P(
    Framings, LineTiming,
    ::testing::Values(
        FramingCost{"Bits8N1", {12000, 8, Parity::None, StopBits::One}, std::chrono::nanoseconds(833'333)},
        FramingCost{"Bits8E1", {12000, 8, Parity::Even, StopBits::One}, std::chrono::nanoseconds(916'666)},
        FramingCost{"Bits8E2", {12000, 8, Parity::Even, StopBits::Two}, std::chrono::nanoseconds(1'000'000)}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor::sim
