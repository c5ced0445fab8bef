// SIGINT and SIGTERM during a job: the running library operation is asked to stop between two
// frames, and the job ends the way it would on a failure (target powered off, log line, JSON),
// rather than with the process killed mid-frame and nothing recorded.
#pragma once

namespace vantor::cli {

// Catches SIGINT and SIGTERM from now on.
void CatchInterrupts();

// A closed output pipe, or a file grown past the size limit (ulimit -f), becomes a failed write
// to report rather than a silent death.
void IgnoreOutputSignals();

// The signal that asked the run to end (SIGINT or SIGTERM), 0 while none did.
int InterruptSignal();

// After an interrupted step: withdraws the library's stop request and forgets the signal, so that
// the job can still put back what it took from the board (the job keeps the interrupt as its
// outcome). A signal from now on stops that work too.
void ResumeAfterInterrupt();

// "SIGINT" or "SIGTERM".
const char* InterruptName(int signalNumber);

}  // namespace vantor::cli
