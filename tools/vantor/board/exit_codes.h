// What vantor's exit status tells a script, decided by the step that failed.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::cli {

enum ExitCode : int {
    ExitSuccess = 0,
    ExitFailed = 1,          // the operation failed for another reason
    ExitUsage = 2,           // bad command line
    ExitPortOpen = 3,        // the serial port could not be opened
    ExitNoAnswer = 4,        // adapter or target did not answer, or not in a usable form
    ExitRefused = 5,         // the target refused a command, e.g. a wrong password
    ExitVerifyMismatch = 6,  // target memory differs from what was expected
    ExitBadImage = 7,        // the image (or patch) file cannot be read or used
    ExitNotRecorded = 8,     // the production log could not be written (the job itself may have worked)
    // A run ended by SIGINT, SIGTERM or SIGHUP: 128 + the signal's number, as a shell reports it.
    ExitInterruptedBase = 128,
};

// The exit code of a run ended by the signal.
constexpr int ExitInterruptedBy(int signalNumber)
{
    return ExitInterruptedBase + signalNumber;
}

// What a command was doing when it failed.
enum class Step {
    Image,    // reading and checking an image file
    Open,     // opening the serial port
    Patch,    // loading the bootloader patch file
    Adapter,  // adapter commands: identify, power, start the bootloader, reset
    Signal,   // sampling the target signal
    Unlock,   // the password
    Erase,    // mass or segment erase
    Rate,     // moving the loader to a faster baud rate
    Read,     // reading target memory
    Write,    // writing target memory, with its read-back
    Verify,   // comparing target memory
    Run,      // load PC
};

// The exit code for a library failure in a step, from the failure's kind (a VantorFailure value,
// GetLastErrorKind_VANTOR): within a bootloader step a refusal (the target's negative acknowledge)
// and a verify difference are told apart from a lost or garbled answer, and a call the library
// refused before sending anything.
ExitCode ExitCodeFor(Step step, int32_t failureKind);

// The kind of a failure known only by the library's text, as the texts read: for a text kept
// without its kind (a log, a report).
int32_t FailureKindOfText(const std::string& libraryText);
// The exit code for a failure known only by its text.
ExitCode ExitCodeFor(Step step, const std::string& libraryText);

// The loader answers at the rate it had before a change baud rate command that failed with the
// kind and text: it refused the command, or took it and was found still at the old rate.
bool LoaderStaysAtItsRate(int32_t failureKind, const std::string& libraryText);

// The text of a failure in which the target has answered nothing since a direct-wiring entry.
bool NoAnswerSinceEntry(const std::string& libraryText);

// "ok", "usage", "port", "no-answer", "refused", "verify", "image", "log", "interrupted", "failed".
const char* ExitCodeName(int code);

}  // namespace vantor::cli
