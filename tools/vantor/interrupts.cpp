#include "interrupts.h"

#include <atomic>
#include <csignal>

#include "vantor_additions.h"

namespace vantor::cli {

namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");

// Async-signal-safe: a lock-free store and the library's lock-free stop flag. The first signal
// decides the exit code; a second one (Ctrl-C pressed twice) asks again and changes nothing.
extern "C" void OnInterrupt(int signalNumber)
{
    int none = 0;
    caught.compare_exchange_strong(none, signalNumber);
    RequestStop_VANTOR();
}

void Catch(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the library waits in short slices and looks at its stop
    // flag between them, so nothing needs the EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void CatchInterrupts()
{
    Catch(SIGINT);
    Catch(SIGTERM);
}

void IgnoreOutputSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int InterruptSignal()
{
    return caught.load();
}

void ResumeAfterInterrupt()
{
    caught.store(0);
    ClearStop_VANTOR();
}

const char* InterruptName(int signalNumber)
{
    return signalNumber == SIGINT ? "SIGINT" : signalNumber == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace vantor::cli
