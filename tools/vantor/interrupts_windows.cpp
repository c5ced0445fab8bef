// Ctrl-C and Ctrl-Break on Windows: a console control handler, which runs on a thread of its
// own, asks the library to stop, as the signal handlers do on Linux.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "interrupts.h"
#include "vantor_additions.h"

namespace vantor::cli {

namespace {

std::atomic<int> caught{0};

BOOL WINAPI OnControl(DWORD event)
{
    int signalNumber = 0;
    switch (event) {
    case CTRL_C_EVENT: signalNumber = SIGINT; break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: signalNumber = SIGTERM; break;
    default: return FALSE;
    }
    // The first event decides the exit code; a second one asks again and changes nothing.
    int none = 0;
    caught.compare_exchange_strong(none, signalNumber);
    RequestStop_VANTOR();
    return TRUE;
}

}  // namespace

void CatchInterrupts()
{
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

// Windows has no signal for a closed pipe or a file grown past a limit: the write fails.
void IgnoreOutputSignals() {}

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
