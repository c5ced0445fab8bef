#include "board/exit_codes.h"

#include <array>
#include <csignal>

#include "vantor_additions.h"

namespace vantor::cli {

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The library's answers to a call it would not carry out: a fault of the caller, not the board.
bool RefusedBeforeSending(const std::string& text)
{
    // The reach is FFFF, or 1FFFF on the parts with flash above it.
    static const std::array<const char*, 12> parts{
        "Data buffer must",
        "Read request of ",
        "Verify request of ",
        ": the range runs past ",
        ": the address lies past ",
        " lies above FFFF",
        ", beyond the bootloader's reach",
        "called with a NULL",
        "No patch file available",
        "called prior to Open_",
        "called while comm port closed",
        "Insufficient password buffer",
    };
    for (const char* part : parts)
        if (Contains(text, part))
            return true;
    return false;
}

bool IsDifference(const std::string& text)
{
    return StartsWith(text, "Verify failed at address") || StartsWith(text, "Unable to verify data") ||
           StartsWith(text, "Not erased: ");
}

// The bootloader answered with its negative acknowledge (0xA0); any other byte in its place is a
// garbled answer. A loader that acknowledges every password refuses the command after a wrong one,
// which the library reports as the password's refusal.
bool IsRefusal(const std::string& text)
{
    return text == "Ack failed, returned A0" || StartsWith(text, "Password refused: ");
}

}  // namespace

int32_t FailureKindOfText(const std::string& text)
{
    // An erase the password step after it could not confirm: that step's failure decides.
    static constexpr const char* Unconfirmed = "Mass erase not confirmed: ";
    if (StartsWith(text, Unconfirmed) && text.find('\n') != std::string::npos)
        return FailureKindOfText(text.substr(text.find('\n') + 1));
    if (RefusedBeforeSending(text))
        return VantorFailureUsage;
    if (IsDifference(text))
        return VantorFailureMismatch;
    if (IsRefusal(text))
        return VantorFailureRefused;
    return VantorFailureNoAnswer;
}

ExitCode ExitCodeFor(Step step, int32_t kind)
{
    switch (step) {
    case Step::Image:
    case Step::Patch: return ExitBadImage;
    case Step::Open: return ExitPortOpen;
    case Step::Signal: return ExitFailed;
    case Step::Adapter: return ExitNoAnswer;
    case Step::Unlock:
    case Step::Erase:
    case Step::Rate:
    case Step::Read:
    case Step::Write:
    case Step::Verify:
    case Step::Run: break;
    }
    switch (kind) {
    case VantorFailureUsage: return ExitFailed;
    case VantorFailureRefused: return ExitRefused;
    // Only a write's read-back and a verify compare memory; a difference found elsewhere (an
    // erase that did not take) is the target not doing what it acknowledged.
    case VantorFailureMismatch: return step == Step::Write || step == Step::Verify ? ExitVerifyMismatch : ExitNoAnswer;
    // A lost or garbled answer, and the port failing under the loader's protocol, are the board not
    // answering in a usable form; so are the kinds scripts have always seen as that within these
    // steps (the file ReadFile writes, what the loader cannot do).
    default: return ExitNoAnswer;
    }
}

ExitCode ExitCodeFor(Step step, const std::string& text)
{
    return ExitCodeFor(step, FailureKindOfText(text));
}

bool LoaderStaysAtItsRate(int32_t kind, const std::string& text)
{
    // A refusal leaves the loader where it was. Of the rate changes that went unanswered, only the
    // text tells the one found back at the old rate from the one found nowhere: both are no answer.
    return kind == VantorFailureRefused ||
           (StartsWith(text, "The bootloader acknowledged ") && Contains(text, " baud only: the port is back at "));
}

bool NoAnswerSinceEntry(const std::string& text)
{
    // A time-out like any other by its kind: only the text says that nothing came since the entry
    // sequence, which points at the cable rather than the target.
    return Contains(text, "\nNo answer from the bootstrap loader since the entry sequence");
}

const char* ExitCodeName(int code)
{
    switch (code) {
    case ExitSuccess: return "ok";
    case ExitUsage: return "usage";
    case ExitPortOpen: return "port";
    case ExitNoAnswer: return "no-answer";
    case ExitRefused: return "refused";
    case ExitVerifyMismatch: return "verify";
    case ExitBadImage: return "image";
    case ExitNotRecorded: return "log";
#ifdef SIGHUP
    case ExitInterruptedBy(SIGHUP):
#endif
    case ExitInterruptedBy(SIGINT):
    case ExitInterruptedBy(SIGTERM): return "interrupted";
    default: return "failed";
    }
}

}  // namespace vantor::cli
