// The library's clock in the test's hand: it stands still until the test advances it or the
// library sleeps, and every sleep is recorded instead of slept.
#pragma once

#include <chrono>
#include <vector>

#include "platform/platform.h"

namespace vantor::test {

class ManualClock final : public platform::TimeSource {
public:
    ManualClock() { platform::SetTimeSource(this); }
    ~ManualClock() override { platform::SetTimeSource(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    platform::Clock::time_point Now() override { return start_ + elapsed_; }
    void Sleep(std::chrono::milliseconds duration) override
    {
        sleeps.push_back(duration);
        elapsed_ += duration;
    }
    void Advance(std::chrono::microseconds duration) { elapsed_ += duration; }

    std::vector<std::chrono::milliseconds> sleeps;

private:
    const platform::Clock::time_point start_ = platform::Clock::now();
    platform::Clock::duration elapsed_{};
};

}  // namespace vantor::test
