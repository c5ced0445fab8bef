#include "exit_codes.h"

#include <array>
#include <utility>

namespace vantor::cli {

namespace {
bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}
}  // namespace

ExitCode ExitCodeForLibraryText(const std::string& text)
{
    // The library reports through texts only; these are the ones that say what kind of failure it was.
    static const std::array<std::pair<const char*, ExitCode>, 17> table{{
        {"Couldn't open ", ExitPortOpen},
        {"Unable to communicate with adapter", ExitNoAnswer},
        {"Unable to read ack", ExitNoAnswer},
        {"Comm receive timed-out", ExitNoAnswer},
        {"Ack failed, returned", ExitRefused},
        {"Read request failed", ExitRefused},
        {"Verify failed at address", ExitVerifyMismatch},
        {"Unable to verify data", ExitVerifyMismatch},
        {"Error parsing line", ExitBadImage},
        {"Unrecognized file type", ExitBadImage},
        {" was not found.", ExitBadImage},
        {"Access to ", ExitBadImage},
        {" contains an invalid path.", ExitBadImage},
        {"lies above FFFF", ExitBadImage},
        {"Unable to open patch file", ExitBadImage},
        {"Disk full while accessing", ExitBadImage},
        {"WritePort failed", ExitNoAnswer},
    }};
    for (const auto& [part, code] : table)
        if (Contains(text, part))
            return code;
    return ExitFailed;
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
    default: return "failed";
    }
}

}  // namespace vantor::cli
