// Ctrl-C and Ctrl-Break on Windows: a console control handler, which runs on a thread of its
// own, asks the library to stop, as the signal handlers do on Linux. With several boards the
// parent passes what it caught on to the boards' processes, and a board's process whose parent
// is gone stops its board, as on Linux.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "system/interrupts.h"
#include "vantor_additions.h"

namespace vantor::cli {

namespace {

// A board's process finds in it the handles it inherited from its parent: the parent's process,
// then the events that pass on an interrupt and a termination, as decimal numbers.
constexpr const char* BoardTiesVariable = "VANTOR_BOARD_TIES";

std::atomic<int> caught{0};

// In the parent of several boards' processes, once it has started them: the events it sets.
std::atomic<HANDLE> boardsInterrupt{nullptr};
std::atomic<HANDLE> boardsTerminate{nullptr};

void PassOn(int signalNumber)
{
    const HANDLE event = signalNumber == SIGINT ? boardsInterrupt.load() : boardsTerminate.load();
    if (event != nullptr)
        ::SetEvent(event);
}

// The first interrupt decides the exit code; a second one asks again and changes nothing.
void Interrupt(int signalNumber)
{
    int none = 0;
    caught.compare_exchange_strong(none, signalNumber);
    RequestStop_VANTOR();
    PassOn(caught.load());
}

BOOL WINAPI OnControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT: Interrupt(SIGINT); return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: Interrupt(SIGTERM); return TRUE;
    default: return FALSE;
    }
}

// A board's process: Ctrl-C at the console reaches it directly, but an interrupt that reaches
// the parent alone (a supervisor's, or Wine's SIGINT to one process) comes through the events,
// and a parent that is terminated leaves its process handle signalled. Without ties (vantor
// run by a user), nothing to watch.
void WatchParent()
{
    const char* ties = std::getenv(BoardTiesVariable);
    if (ties == nullptr)
        return;
    HANDLE handles[3]{};
    char* at = const_cast<char*>(ties);
    for (HANDLE& handle : handles) {
        char* end = nullptr;
        handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(at, &end, 10)));
        if (end == at || handle == nullptr)
            return;
        at = end;
    }
    std::thread([handles] {
        const DWORD which = ::WaitForMultipleObjects(3, handles, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0 + 1)
            Interrupt(SIGINT);
        else if (which == WAIT_OBJECT_0 || which == WAIT_OBJECT_0 + 2)
            Interrupt(SIGTERM);
    }).detach();
}

}  // namespace

void CatchInterrupts()
{
    ::SetConsoleCtrlHandler(OnControl, TRUE);
    WatchParent();
}

void TieBoardsToThisProcess()
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self, SYNCHRONIZE,
                           TRUE, 0))
        return;
    const HANDLE interrupt = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
    const HANDLE terminate = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
    if (interrupt == nullptr || terminate == nullptr)
        return;
    const auto number = [](HANDLE handle) { return std::to_string(reinterpret_cast<uintptr_t>(handle)); };
    const std::string ties = number(self) + " " + number(interrupt) + " " + number(terminate);
    ::SetEnvironmentVariableA(BoardTiesVariable, ties.c_str());
    boardsInterrupt = interrupt;
    boardsTerminate = terminate;
    // Caught before there was anyone to tell.
    if (caught.load() != 0)
        PassOn(caught.load());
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
