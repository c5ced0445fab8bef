#include "system/interrupts.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "vantor_additions.h"

namespace vantor::cli {

namespace {

std::atomic<int> caught{0};
bool hangUpCaught = false;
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
    // A closed terminal, a dropped SSH session or a logout: the shell (or the kernel, for the
    // terminal's foreground job) sends SIGHUP, which would otherwise kill the run mid-frame with
    // nothing recorded. Under nohup it was meant to pass the job by, and does.
    struct sigaction before {};
    sigaction(SIGHUP, nullptr, &before);
    hangUpCaught = before.sa_handler != SIG_IGN;
    if (hangUpCaught)
        Catch(SIGHUP);
}

void StopWhenParentEnds(int parentId)
{
    const int signalNumber = hangUpCaught ? SIGHUP : SIGTERM;
    // Sent when the thread that forked ends, which in this program is the main thread, that is
    // when the parent ends.
    ::prctl(PR_SET_PDEATHSIG, signalNumber);
    // A parent that ended before the request was made sends nothing: this process has been
    // handed to another by then.
    if (::getppid() != parentId)
        OnInterrupt(signalNumber);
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
    switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

}  // namespace vantor::cli
