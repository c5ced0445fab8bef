// A target wired straight to the host's port: powered from the start, DTR on its reset line and RTS
// on its TEST line through the cable's inverters (or the other way round), every byte to the
// target, and the line's framing timing it.
#include "vantor_sim/direct_wiring.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "sim/bsl_host.h"
#include "sim/pin_steps.h"
#include "vantor_sim/msp430_target.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

std::unique_ptr<Target> F169()
{
    return std::make_unique<Msp430Target>(*FindMsp430Profile("F169"));
}

// The cables the options describe. What each line does to its pin is spelled out in
// LinesReachTheirPinsAsTheCableSays, not derived from LineWiring.
const std::vector<NamedWiring> Wirings = [] {
    std::vector<NamedWiring> all = TestPinCables;
    all.push_back({"TiEntryOnTck", {LineConvention::TiReference, false, false, false, true}});
    return all;
}();

struct PinSequence {
    const char* name;
    const char* steps;
    TargetMode mode;
};

class DirectLines : public ::testing::TestWithParam<std::tuple<PinSequence, NamedWiring>> {};

// The target comes up running (reset high, TEST low); the rest is the host's sequence.
TEST_P(DirectLines, StartWhatTheResetAndTestPinsSay)
{
    const auto& [sequence, wiring] = GetParam();
    DirectOptions options;
    options.wiring = wiring.wiring;
    DirectWiring device(options, F169(), HostStart);
    BslHost host(device);
    SetPins(device, wiring.wiring, sequence.steps, host.Now());
    EXPECT_EQ(device.Mode(), sequence.mode);
    const bool loader = sequence.mode == TargetMode::Bootloader;
    EXPECT_EQ(TargetOf(device).State() == Msp430State::Loader, loader);
    EXPECT_EQ(host.Sync(), loader ? Ack : Nothing);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DirectLines,
    ::testing::Combine(::testing::Values(
                           // TEST rises twice while reset is low, reset rises while TEST is high, then TEST falls.
                           PinSequence{"EntrySequence", "R- T+ T- T+ R+ T-", TargetMode::Bootloader},
                           PinSequence{"EntryWithThreeTestPulses", "R- T+ T- T+ T- T+ R+ T-", TargetMode::Bootloader},
                           PinSequence{"PlainReset", "R- R+", TargetMode::Application},
                           PinSequence{"OneTestRiseIsNotEnough", "R- T+ R+ T-", TargetMode::Application},
                           PinSequence{"TestPulsedBeforeResetFell", "T+ T- T+ R- R+ T-", TargetMode::Application},
                           PinSequence{"ResetHeld", "R- T+ T- T+ T-", TargetMode::Reset},
                           PinSequence{"ResetAfterTheLoader", "R- T+ T- T+ R+ T- R- R+", TargetMode::Application}),
                       ::testing::ValuesIn(Wirings)),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name; });

// What a host's line does to the target's pins, for each cable: written out from the cables'
// descriptions, so that a wrong inversion in the model shows here.
TEST(DirectWiring, LinesReachTheirPinsAsTheCableSays)
{
    const struct {
        const char* name;
        LineWiring wiring;
        bool dtrAtStart, rtsAtStart;   // the lines that hold reset high and TEST low
        bool resetPinWithDtrAsserted;  // or with RTS asserted, when swapped
        bool testPinWithRtsAsserted;   // or with DTR asserted, when swapped
    } cases[] = {
        {"TiReference", {}, true, true, true, false},
        {"Ttl", {LineConvention::Ttl, false, false, false, false}, false, true, false, false},
        {"TiInvertedReset", {LineConvention::TiReference, true, false, false, false}, false, true, false, false},
        {"TiInvertedTest", {LineConvention::TiReference, false, true, false, false}, true, false, true, true},
        {"TiSwapped", {LineConvention::TiReference, false, false, true, false}, true, true, true, false},
        {"TtlInvertedTest", {LineConvention::Ttl, false, true, false, false}, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectOptions options;
        options.wiring = c.wiring;
        DirectWiring device(options, F169(), HostStart);
        EXPECT_EQ(device.Dtr(), c.dtrAtStart);
        EXPECT_EQ(device.Rts(), c.rtsAtStart);
        EXPECT_TRUE(device.ResetPin());
        EXPECT_FALSE(device.TestPin());
        const bool swapped = c.wiring.swapLines;
        const auto setResetLine = [&](bool level) {
            swapped ? device.SetRts(level, HostStart) : device.SetDtr(level, HostStart);
        };
        const auto setTestLine = [&](bool level) {
            swapped ? device.SetDtr(level, HostStart) : device.SetRts(level, HostStart);
        };
        setResetLine(true);
        setTestLine(true);
        EXPECT_EQ(device.ResetPin(), c.resetPinWithDtrAsserted);
        EXPECT_EQ(device.TestPin(), c.testPinWithRtsAsserted);
        setResetLine(false);
        setTestLine(false);
        EXPECT_EQ(device.ResetPin(), !c.resetPinWithDtrAsserted);
        EXPECT_EQ(device.TestPin(), !c.testPinWithRtsAsserted);
    }
}

// Each line change is recorded with the level of the pin it drove.
TEST(DirectWiring, RecordsThePinLevelWithEachLineChange)
{
    DirectWiring device({}, F169(), HostStart);
    device.SetDtr(false, HostStart);
    device.SetRts(false, HostStart);
    device.SetRts(true, HostStart);
    std::vector<std::string> changes;
    for (const Event& event : device.Recorded().Events()) {
        if (event.kind == EventKind::Dtr || event.kind == EventKind::Rts)
            changes.push_back(event.name + ": " + event.detail);
    }
    EXPECT_EQ(changes, (std::vector<std::string>{"DTR low: RST low", "RTS low: TEST high", "RTS high: TEST low"}));
}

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
    LoaderOptions loader;
    Duration byteTime;    // one character of the host's
    Duration answerTime;  // one character of the loader's answer
};

void PrintTo(const FramingCost& row, std::ostream* os)
{
    *os << row.name;
}

class LineTiming : public ::testing::TestWithParam<FramingCost> {};

// A sync and its acknowledge in real time: the sync is complete one character after it was sent,
// the acknowledge one character after that. The kinder model answers in the host's framing, the
// loader as TI documents it in its own 8E1. 12000 baud makes a bit 83,333 ns.
TEST_P(LineTiming, CostsTheCharactersOfTheHostsFraming)
{
    DirectOptions options;
    options.timing = WireTiming::RealTime(9600);
    options.startInLoader = true;
    Msp430Profile profile = *FindMsp430Profile("F169");
    profile.options = GetParam().loader;
    DirectWiring device(options, std::make_unique<Msp430Target>(profile), HostStart);
    BslHost host(device);
    device.SetLineSettings(GetParam().line, host.Now());
    const TimePoint sent = host.Now();
    const std::vector<OutgoingByte> answer = host.Exchange(Bytes{bsl::Sync});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].due - sent, GetParam().byteTime + GetParam().answerTime);
    EXPECT_EQ(device.Line(), GetParam().line);
    EXPECT_EQ(device.Recorded().EventNames(EventKind::Line), std::vector<std::string>{"line"});
}

constexpr std::chrono::nanoseconds Bits10(833'333);
constexpr std::chrono::nanoseconds Bits11(916'666);
constexpr std::chrono::nanoseconds Bits12(1'000'000);

INSTANTIATE_TEST_SUITE_P(
    Framings, LineTiming,
    ::testing::Values(
        FramingCost{"Bits8N1", {12000, 8, Parity::None, StopBits::One}, LoaderOptions::Lenient(), Bits10, Bits10},
        FramingCost{"Bits8E1", {12000, 8, Parity::Even, StopBits::One}, LoaderOptions::Lenient(), Bits11, Bits11},
        FramingCost{"Bits8E2", {12000, 8, Parity::Even, StopBits::Two}, LoaderOptions::Lenient(), Bits12, Bits12},
        FramingCost{"Bits8E2ToTheLoadersOwn8E1",
                    {12000, 8, Parity::Even, StopBits::Two},
                    LoaderOptions::AsDocumented(),
                    Bits12,
                    Bits11}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor::sim
