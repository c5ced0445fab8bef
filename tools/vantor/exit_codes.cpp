#include "exit_codes.h"

#include <array>
#include <csignal>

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
    static const std::array<const char*, 11> parts{
        "Data buffer must",
        "Read request of ",
        "Verify request of ",
        ": the range runs past FFFF",
        ": the address lies past FFFF",
        " lies above FFFF",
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

ExitCode ExitCodeFor(Step step, const std::string& text)
{
    // An erase the password step after it could not confirm: that step's failure decides.
    static constexpr const char* Unconfirmed = "Mass erase not confirmed: ";
    if (step == Step::Erase && StartsWith(text, Unconfirmed) && text.find('\n') != std::string::npos)
        return ExitCodeFor(Step::Unlock, text.substr(text.find('\n') + 1));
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
    if (RefusedBeforeSending(text))
        return ExitFailed;
    if ((step == Step::Write || step == Step::Verify) && IsDifference(text))
        return ExitVerifyMismatch;
    if (IsRefusal(text))
        return ExitRefused;
    return ExitNoAnswer;
}

bool LoaderStaysAtItsRate(const std::string& text)
{
    return text == "Ack failed, returned A0" ||
           (StartsWith(text, "The bootloader acknowledged ") && Contains(text, " baud only: the port is back at "));
}

bool NoAnswerSinceEntry(const std::string& text)
{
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
