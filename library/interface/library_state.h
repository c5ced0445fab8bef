// The one library state behind the exports: the current port object, the last-error buffer and
// the remembered window registration.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "bootload_port.h"
#include "platform.h"

namespace vantor {

class LibraryState {
public:
    static constexpr size_t LastErrorCapacity = 1024;  // characters, terminator included

    static LibraryState& Instance();

    CBootloadPort* Port() { return port_.get(); }
    void SetPort(std::unique_ptr<CBootloadPort> port) { port_ = std::move(port); }
    std::unique_ptr<CBootloadPort> TakePort() { return std::move(port_); }

    // Keeps at most 1023 characters, as the buffer the programs read it into.
    void SetLastError(const std::string& text);
    const std::string& LastError() const { return lastError_; }
    // The port object's text, or the empty text without one.
    void CopyLastError();

    platform::Registration& Registration() { return registration_; }

private:
    std::unique_ptr<CBootloadPort> port_;
    std::string lastError_;
    platform::Registration registration_;
};

// No C++ exception crosses into a C caller: the only one possible is running out of memory.
template <typename Body>
int CatchAll(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        LibraryState::Instance().SetLastError("Out of memory");
        return 0;
    }
}

// A pointer argument an export cannot do without, and how the refusal text names it.
struct RequiredArgument {
    const void* pointer;
    const char* name;
};

// The common frame of a guarded export: without a port object the export's own name goes into
// the last-error buffer and the result is 0; then a NULL among the required pointers fails with
// "<export>() called with a NULL <name>" before anything is sent or read through it; otherwise
// the method runs and a 0 result copies the port object's text. Out-parameters that are zeroed
// first are zeroed by the export before it comes here.
template <typename Method>
int Guarded(const char* exportName, std::initializer_list<RequiredArgument> required, Method method) noexcept
{
    return CatchAll([&] {
        LibraryState& state = LibraryState::Instance();
        CBootloadPort* port = state.Port();
        if (port == nullptr) {
            state.SetLastError(std::string(exportName) + "() called prior to Open_VANTOR()");
            return 0;
        }
        for (const RequiredArgument& argument : required) {
            if (argument.pointer == nullptr) {
                state.SetLastError(std::string(exportName) + "() called with a NULL " + argument.name);
                return 0;
            }
        }
        if (method(*port) != 0)
            return 1;
        state.CopyLastError();
        return 0;
    });
}

template <typename Method>
int Guarded(const char* exportName, Method method) noexcept
{
    return Guarded(exportName, {}, method);
}

// As Guarded, for an export that talks to the target and that a stop request may therefore end
// (CBootloadPort::RunStoppable). A call refused before it runs leaves a pending request alone.
template <typename Method>
int GuardedStoppable(const char* exportName, std::initializer_list<RequiredArgument> required, Method method) noexcept
{
    return Guarded(exportName, required,
                   [&](CBootloadPort& port) { return port.RunStoppable([&] { return method(port); }); });
}

template <typename Method>
int GuardedStoppable(const char* exportName, Method method) noexcept
{
    return GuardedStoppable(exportName, {}, method);
}

}  // namespace vantor
