// Time on the simulated serial line: the clock the model runs against and the cost of a byte.
#pragma once

#include <chrono>
#include <cstdint>

#include "vantor_sim/line_settings.h"

namespace vantor::sim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

// Fast: bytes and processing take no time, for tests. Real time: every byte costs one character
// of the line's framing (start, data, parity and stop bits: 11 bit times for 8E1, 12 for 8E2) at
// the line's rate, in both directions, and the devices' own processing times (flash programming,
// erase) are kept. The line starts as the model was made and follows what the host sets.
class WireTiming {
public:
    static WireTiming Fast();
    // baud must be greater than 0; the framing is the loader's 8E1.
    static WireTiming RealTime(uint32_t baud);
    static WireTiming RealTime(const LineSettings& line);

    bool IsRealTime() const { return realTime_; }
    uint32_t Baud() const { return line_.baud; }
    const LineSettings& Line() const { return line_; }
    // The host set its port anew; a rate of 0 is ignored.
    void SetLine(const LineSettings& line);

    // Time one character occupies the line; zero when fast.
    Duration ByteTime() const;
    // The same framing sent at another rate (a device whose UART runs at a rate of its own); 0 is
    // the line's rate.
    Duration ByteTimeAt(uint32_t baud) const;
    // Time one character of another framing and rate occupies the line (a device that keeps its
    // own); zero when fast.
    Duration CharacterTime(const LineSettings& line) const;
    // A device's processing time as it shows on the line: itself in real time, zero when fast.
    Duration Processing(Duration processing) const;

private:
    WireTiming(bool realTime, const LineSettings& line) : realTime_(realTime), line_(line) {}

    bool realTime_ = false;
    LineSettings line_;
};

}  // namespace vantor::sim
