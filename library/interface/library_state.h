// The one library state behind the exports: the current port object, the last-error buffer and
// the remembered window registration, and which thread's call runs.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "bootload/bootload_port.h"
#include "platform/platform.h"
#include "vantor_additions.h"

namespace vantor {

class LibraryState {
public:
    static constexpr size_t LastErrorCapacity = 1024;  // characters, terminator included

    static LibraryState& Instance();

    // Everything below but IsOpen is touched only by the thread whose call runs (OneCallAtATime).
    CBootloadPort* Port() { return port_.get(); }
    void SetPort(std::unique_ptr<CBootloadPort> port);
    std::unique_ptr<CBootloadPort> TakePort();
    // Safe from any thread at any time: a program's other thread may ask while a call runs.
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }

    // Keeps at most 1023 characters, as the buffer the programs read it into, and the failure's
    // kind (a VantorFailure value) beside it. A failure of the calling thread's own: it also
    // withdraws that thread's refusal text (RefusedExport).
    void SetLastError(int32_t kind, const std::string& text);
    const std::string& LastError() const { return lastError_; }
    int32_t LastErrorKind() const { return lastErrorKind_; }
    // The port object's text and kind, or the empty text (no failure) without one.
    void CopyLastError();

    platform::Registration& Registration() { return registration_; }

    // The wiring SetWiring_VANTOR chose, with its flags as given; handed to every port object
    // that Open_VANTOR creates, as the registration is.
    TargetWiring& Wiring() { return wiring_; }
    int32_t& WiringFlags() { return wiringFlags_; }
    // The loader generation SetLoaderFamily_VANTOR chose (a VantorLoaderFamily value) and its
    // family row; handed to every port object that Open_VANTOR creates, as the wiring is.
    int32_t& LoaderFamilyChoice() { return loaderFamilyChoice_; }
    const LoaderFamily*& ChosenLoaderFamily() { return loaderFamily_; }

    // The thread whose call runs: taken by the outermost export of a call and given back when it
    // returns. A call from the same thread while it runs (code run from the window's dispatch
    // callback) finds itself here and goes ahead, as it always did.
    std::atomic<std::thread::id>& CallOwner() { return callOwner_; }

    // The export of the calling thread's latest refused call, until that thread's next failure;
    // nullptr without one. Kept per thread, so that a refusal never overwrites the text of the
    // call that runs; the names are the exports' own literals.
    static const char* RefusedExport();
    static void SetRefusedExport(const char* exportName);
    // What follows the export's name in a refusal's text.
    static constexpr const char* RefusalSuffix = "() refused: another thread's call is running";

private:
    std::unique_ptr<CBootloadPort> port_;
    std::atomic<bool> open_{false};
    std::string lastError_;
    int32_t lastErrorKind_ = VantorFailureNone;
    platform::Registration registration_;
    TargetWiring wiring_;
    int32_t wiringFlags_ = 0;
    int32_t loaderFamilyChoice_ = 0;
    const LoaderFamily* loaderFamily_ = &RomLoaderFamily;
    std::atomic<std::thread::id> callOwner_{};
};

// One thread at a time: body runs only when no other thread's call runs (or as part of this
// thread's running call); otherwise refused() gives the result at once and nothing of the library
// state is touched. The stop functions never come here: they only set an atomic flag.
template <typename Body, typename Refused>
auto OneCallAtATime(Body body, Refused refused) noexcept -> decltype(body())
{
    std::atomic<std::thread::id>& owner = LibraryState::Instance().CallOwner();
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id running{};
    if (!owner.compare_exchange_strong(running, self, std::memory_order_acquire, std::memory_order_relaxed)) {
        if (running != self)
            return refused();
        return body();  // a call back in from this thread's running call
    }
    struct GiveBack {
        std::atomic<std::thread::id>& owner;
        ~GiveBack() { owner.store(std::thread::id{}, std::memory_order_release); }
    } giveBack{owner};
    return body();
}

// OneCallAtATime for an export whose refusal is a result: the refusal's text goes to the calling
// thread's own slot, where GetLastError_VANTOR on that thread finds it.
template <typename Result, typename Body>
Result Exclusive(const char* exportName, Result refusedResult, Body body) noexcept
{
    return OneCallAtATime(body, [&] {
        LibraryState::SetRefusedExport(exportName);
        return refusedResult;
    });
}

// No C++ exception crosses into a C caller: the only one possible is running out of memory.
template <typename Body>
int CatchAll(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        LibraryState::Instance().SetLastError(VantorFailureOther, "Out of memory");
        return 0;
    }
}

// A pointer argument an export cannot do without, and how the refusal text names it.
struct RequiredArgument {
    const void* pointer;
    const char* name;
};

// The common frame of a guarded export: refused while another thread's call runs (Exclusive);
// without a port object the export's own name goes into the last-error buffer and the result is 0;
// then a NULL among the required pointers fails with "<export>() called with a NULL <name>" before
// anything is sent or read through it; otherwise the method runs and a 0 result copies the port
// object's text. Out-parameters that are zeroed first are zeroed by the export before it comes
// here.
template <typename Method>
int Guarded(const char* exportName, std::initializer_list<RequiredArgument> required, Method method) noexcept
{
    return Exclusive(exportName, 0, [&] {
        return CatchAll([&] {
            LibraryState& state = LibraryState::Instance();
            CBootloadPort* port = state.Port();
            if (port == nullptr) {
                state.SetLastError(VantorFailureUsage, std::string(exportName) + "() called prior to Open_VANTOR()");
                return 0;
            }
            for (const RequiredArgument& argument : required) {
                if (argument.pointer == nullptr) {
                    state.SetLastError(VantorFailureUsage,
                                       std::string(exportName) + "() called with a NULL " + argument.name);
                    return 0;
                }
            }
            if (method(*port) != 0)
                return 1;
            state.CopyLastError();
            return 0;
        });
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
