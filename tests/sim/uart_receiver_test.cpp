// What a UART at one rate and framing takes of characters sent at another: the loader's answers as
// a host at other settings hears them, and the host's bytes as the loader hears them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vantor_sim/uart_receiver.h"

namespace vantor::sim {
namespace {

using Heard = std::vector<HeardCharacter>;

LineSettings At(uint32_t baud, Parity parity = Parity::Even, StopBits stop = StopBits::One)
{
    return {baud, 8, parity, stop};
}

struct HearCase {
    const char* name;
    std::vector<uint8_t> sent;
    LineSettings sender;
    LineSettings receiver;
    Heard heard;
};

void PrintTo(const HearCase& row, std::ostream* os)
{
    *os << row.name;
}

class UartReceiver : public ::testing::TestWithParam<HearCase> {};

TEST_P(UartReceiver, TakesWhatItSamples)
{
    const HearCase& c = GetParam();
    EXPECT_EQ(Hear(c.sent, c.sender, c.receiver), c.heard);
    bool asSent = c.heard.size() == c.sent.size();
    for (std::size_t i = 0; asSent && i < c.sent.size(); ++i)
        asSent = !c.heard[i].error && c.heard[i].value == c.sent[i];
    EXPECT_EQ(HeardAsSent(c.sender, c.receiver), asSent);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UartReceiver,
    ::testing::Values(
        HearCase{"SameSettings",
                 {0x90, 0x00, 0xFF, 0x55},
                 At(9600),
                 At(9600),
                 {{0x90, false}, {0x00, false}, {0xFF, false}, {0x55, false}}},
        HearCase{"StopBitsDoNotMatter",
                 {0x90, 0x3C},
                 At(9600, Parity::Even, StopBits::Two),
                 At(9600),
                 {{0x90, false}, {0x3C, false}}},
        // The loader acknowledges at 38400 to a host still at 9600: a receiver bit spans four of
        // the sender's, so it sees the start, one low data bit and then the line high.
        HearCase{"FasterSenderGarbles", {0x90}, At(38400), At(9600), {{0xFE, false}}},
        // A sync at 9600 to a loader at 38400: eight low samples, the stop bit low.
        HearCase{"SlowerSenderFramingError", {0x80}, At(9600), At(38400), {{0x00, true}}},
        // A host at 8N1 takes the parity bit for the stop bit: an even count of ones (parity bit 0)
        // is a framing error, an odd count passes.
        HearCase{"HostWithoutParity", {0x90, 0x91}, At(9600), At(9600, Parity::None), {{0x90, true}, {0x91, false}}},
        HearCase{"HostWithOddParity", {0x90}, At(9600), At(9600, Parity::Odd), {{0x90, true}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor::sim
