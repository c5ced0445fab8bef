#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

WireTiming WireTiming::Fast()
{
    return WireTiming(false, LineSettings{});
}

WireTiming WireTiming::RealTime(uint32_t baud)
{
    LineSettings line;
    line.baud = baud;
    return RealTime(line);
}

WireTiming WireTiming::RealTime(const LineSettings& line)
{
    LineSettings kept = line;
    if (kept.baud == 0)
        kept.baud = 1;
    return WireTiming(true, kept);
}

void WireTiming::SetLine(const LineSettings& line)
{
    const uint32_t baud = line.baud == 0 ? line_.baud : line.baud;
    line_ = line;
    line_.baud = baud;
}

Duration WireTiming::ByteTime() const
{
    return ByteTimeAt(line_.baud);
}

Duration WireTiming::ByteTimeAt(uint32_t baud) const
{
    if (!realTime_)
        return Duration::zero();
    LineSettings line = line_;
    line.baud = baud == 0 ? line_.baud : baud;
    return CharacterTime(line);
}

Duration WireTiming::CharacterTime(const LineSettings& line) const
{
    if (!realTime_)
        return Duration::zero();
    const int64_t halfBits = line.HalfBitsPerCharacter();
    const std::chrono::nanoseconds perCharacter(halfBits * 1'000'000'000 / (2 * int64_t{line.baud}));
    return std::chrono::duration_cast<Duration>(perCharacter);
}

Duration WireTiming::Processing(Duration processing) const
{
    return realTime_ ? processing : Duration::zero();
}

}  // namespace vantor::sim
