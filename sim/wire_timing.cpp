#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

namespace {
// 8E1: start bit, 8 data bits, even parity, stop bit.
constexpr int64_t BitsPerCharacter = 11;
}  // namespace

WireTiming WireTiming::Fast()
{
    return WireTiming(false, 9600);
}

WireTiming WireTiming::RealTime(uint32_t baud)
{
    return WireTiming(true, baud == 0 ? 1 : baud);
}

Duration WireTiming::ByteTime() const
{
    if (!realTime_)
        return Duration::zero();
    const std::chrono::nanoseconds perCharacter(BitsPerCharacter * 1'000'000'000 / baud_);
    return std::chrono::duration_cast<Duration>(perCharacter);
}

Duration WireTiming::Processing(Duration processing) const
{
    return realTime_ ? processing : Duration::zero();
}

}  // namespace vantor::sim
