#include "vantor_sim/wire_timing.h"

#include <gtest/gtest.h>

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

TEST(WireTiming, FastHasNoDelaysAtAll)
{
    const WireTiming timing = WireTiming::Fast();
    EXPECT_FALSE(timing.IsRealTime());
    EXPECT_EQ(timing.ByteTime(), Duration::zero());
    EXPECT_EQ(timing.Processing(std::chrono::milliseconds(7)), Duration::zero());
}

}  // namespace
}  // namespace vantor::sim
