// Stand-ins for the window-system and timing facilities the library was designed around: the
// synchronous notification call, the event dispatch of the wait loop, the critical-error box, and
// a millisecond clock with sleep that tests may replace.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "vantor.h"

namespace vantor::platform {

// Where notifications go: the registered window, its message number and the kinds it wants.
struct Registration {
    const VantorWindow* window = nullptr;
    uint32_t message = 1024;  // the first user-defined window message number
    int32_t kindMask = 0;
};

// Calls the window's delivery callback synchronously; nothing happens without a window.
void Deliver(const VantorWindow* window, uint32_t message, int32_t kind, const void* record);

// Lets the window handle up to maxEvents pending user-interface events.
void DispatchPendingEvents(const VantorWindow* window, int maxEvents);
// True when the window has events to handle, that is when it has a dispatch callback.
bool CanDispatch(const VantorWindow* window);

// The window whose message-box callback shows critical errors; stderr when none has one.
void SetMessageBoxWindow(const VantorWindow* window);
void ShowCriticalError(const std::string& caption, const std::string& text);
// A condition correct use never produces, in a class's own box: caption "<class> Critical Error",
// text "<what> in <class>::<where>()" and a request to contact the vendor. Returns the text.
std::string ShowClassCriticalError(const char* className, const std::string& what, const std::string& where);

using Clock = std::chrono::steady_clock;

// Time as the library sees it. Tests install their own to skip the adapter's fixed pauses and
// record what was asked for.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual Clock::time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

TimeSource& RealTime();
void SetTimeSource(TimeSource* source);  // nullptr restores real time

Clock::time_point Now();
void SleepFor(std::chrono::milliseconds duration);

}  // namespace vantor::platform
