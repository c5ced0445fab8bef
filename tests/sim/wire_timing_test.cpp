#include "vantor_sim/wire_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

namespace vantor::sim {
namespace {

using std::chrono::nanoseconds;

TEST(WireTiming, RealTimeCostsElevenBitTimesPerByte)
{
    const struct {
        uint32_t baud;
        nanoseconds byteTime;
    } cases[] = {
        {11000, nanoseconds(1'000'000)},
        {9600, nanoseconds(1'145'833)},  // 11 / 9600 s
        {115200, nanoseconds(95'486)},
        {1, nanoseconds(11'000'000'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        const WireTiming timing = WireTiming::RealTime(c.baud);
        EXPECT_TRUE(timing.IsRealTime());
        EXPECT_EQ(timing.ByteTime(), c.byteTime);
        EXPECT_EQ(timing.Processing(std::chrono::milliseconds(7)), std::chrono::milliseconds(7));
    }
}

// What one character costs by the framing the host set; 12000 baud makes a bit 83,333 ns.
struct Framing {
    const char* name;
    LineSettings line;
    nanoseconds byteTime;
};

void PrintTo(const Framing& row, std::ostream* os)
{
    *os << row.name;
}

class CharacterTime : public ::testing::TestWithParam<Framing> {};

TEST_P(CharacterTime, CountsStartDataParityAndStopBits)
{
    const WireTiming timing = WireTiming::RealTime(GetParam().line);
    EXPECT_EQ(timing.ByteTime(), GetParam().byteTime);
    EXPECT_EQ(timing.Line().Text(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Framings, CharacterTime,
    ::testing::Values(Framing{"12000 8N1", {12000, 8, Parity::None, StopBits::One}, nanoseconds(833'333)},
                      Framing{"12000 8E1", {12000, 8, Parity::Even, StopBits::One}, nanoseconds(916'666)},
                      Framing{"12000 8E2", {12000, 8, Parity::Even, StopBits::Two}, nanoseconds(1'000'000)},
                      Framing{"12000 7O1.5", {12000, 7, Parity::Odd, StopBits::OnePointFive}, nanoseconds(875'000)},
                      Framing{"12000 5S1", {12000, 5, Parity::Space, StopBits::One}, nanoseconds(666'666)}),
    [](const auto& row) {
        std::string name = row.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(WireTiming, FollowsTheHostsLineAndADevicesOwnRate)
{
    WireTiming timing = WireTiming::RealTime(9600);
    timing.SetLine({12000, 8, Parity::Even, StopBits::Two});
    EXPECT_EQ(timing.ByteTime(), nanoseconds(1'000'000));
    // A device answering at its own rate keeps the host's framing.
    EXPECT_EQ(timing.ByteTimeAt(24000), nanoseconds(500'000));
    EXPECT_EQ(timing.ByteTimeAt(0), timing.ByteTime());
    timing.SetLine({0, 8, Parity::None, StopBits::One});
    EXPECT_EQ(timing.Baud(), 12000u) << "a rate of 0 keeps the one before";
}

TEST(WireTiming, FastHasNoDelaysAtAll)
{
    const WireTiming timing = WireTiming::Fast();
    EXPECT_FALSE(timing.IsRealTime());
    EXPECT_EQ(timing.ByteTime(), Duration::zero());
    EXPECT_EQ(timing.Processing(std::chrono::milliseconds(7)), Duration::zero());
}

}  // namespace
}  // namespace vantor::sim
