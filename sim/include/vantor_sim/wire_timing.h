// Time on the simulated serial line: the clock the model runs against and the cost of a byte.
#pragma once

#include <chrono>
#include <cstdint>

namespace vantor::sim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

// Fast: bytes and processing take no time, for tests. Real time: every byte costs one 8E1
// character (start, 8 data, parity, stop = 11 bit times) at the baud rate, in both directions,
// and the devices' own processing times (flash programming, erase) are kept.
class WireTiming {
public:
    static WireTiming Fast();
    // baud must be greater than 0.
    static WireTiming RealTime(uint32_t baud);

    bool IsRealTime() const { return realTime_; }
    uint32_t Baud() const { return baud_; }

    // Time one character occupies the line; zero when fast.
    Duration ByteTime() const;
    // A device's processing time as it shows on the line: itself in real time, zero when fast.
    Duration Processing(Duration processing) const;

private:
    WireTiming(bool realTime, uint32_t baud) : realTime_(realTime), baud_(baud) {}

    bool realTime_ = false;
    uint32_t baud_ = 9600;
};

}  // namespace vantor::sim
