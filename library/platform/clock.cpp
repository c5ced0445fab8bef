#include <thread>

#include "platform/platform.h"

namespace vantor::platform {

namespace {

class SteadyTime final : public TimeSource {
public:
    Clock::time_point Now() override { return Clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

TimeSource* current = nullptr;

}  // namespace

TimeSource& RealTime()
{
    // Never destroyed: a port closed by a static destructor at exit still stamps its trace with the
    // time, and may run after this object's own destructor would have.
    static SteadyTime* const real = new SteadyTime;
    return *real;
}

void SetTimeSource(TimeSource* source)
{
    current = source;
}

Clock::time_point Now()
{
    return current != nullptr ? current->Now() : RealTime().Now();
}

void SleepFor(std::chrono::milliseconds duration)
{
    if (current != nullptr)
        current->Sleep(duration);
    else
        RealTime().Sleep(duration);
}

}  // namespace vantor::platform
