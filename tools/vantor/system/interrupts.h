// SIGINT, SIGTERM and SIGHUP during a job: the running library operation is asked to stop between
// two frames, and the job ends the way it would on a failure (target powered off, log line, JSON),
// rather than with the process killed mid-frame and nothing recorded.
#pragma once

namespace vantor::cli {

// Catches SIGINT, SIGTERM and SIGHUP from now on (Ctrl-C, Ctrl-Break and a closed console on
// Windows). A SIGHUP that was ignored when the program started (nohup) stays ignored.
void CatchInterrupts();

// A closed output pipe, or a file grown past the size limit (ulimit -f), becomes a failed write
// to report rather than a silent death.
void IgnoreOutputSignals();

// The signal that asked the run to end (SIGINT, SIGTERM or SIGHUP), 0 while none did.
int InterruptSignal();

// After an interrupted step: withdraws the library's stop request and forgets the signal, so that
// the job can still put back what it took from the board (the job keeps the interrupt as its
// outcome). A signal from now on stops that work too.
void ResumeAfterInterrupt();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* InterruptName(int signalNumber);

#ifdef _WIN32
// In the parent of several boards' processes, before it starts them: they inherit what tells them
// of an interrupt this process catches, and of its end, and stop their boards on either.
void TieBoardsToThisProcess();
#else
// In a board's process, just after the fork: the end of the parent (killed outright, say) stops
// the job as a SIGHUP does (SIGTERM when SIGHUP is ignored), so that the board is switched off and
// its run recorded instead of going on with nobody to report to. parentId is the parent's
// process id, taken before the fork. (On Windows a board's process learns of its parent in
// CatchInterrupts.)
void StopWhenParentEnds(int parentId);
#endif

}  // namespace vantor::cli
