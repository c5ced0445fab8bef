// What vantor's exit status tells a script.
#pragma once

#include <string>

namespace vantor::cli {

enum ExitCode : int {
    ExitSuccess = 0,
    ExitFailed = 1,          // the operation failed for another reason
    ExitUsage = 2,           // bad command line
    ExitPortOpen = 3,        // the serial port could not be opened
    ExitNoAnswer = 4,        // adapter or target did not answer
    ExitRefused = 5,         // the target refused a command, e.g. a wrong password
    ExitVerifyMismatch = 6,  // target memory differs from what was expected
    ExitBadImage = 7,        // the image file cannot be read or used
};

// The exit code for a failure the library described with text.
ExitCode ExitCodeForLibraryText(const std::string& text);

// "ok", "usage", "port", "no-answer", "refused", "verify", "image", "failed".
const char* ExitCodeName(int code);

}  // namespace vantor::cli
