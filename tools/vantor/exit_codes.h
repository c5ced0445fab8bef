// What vantor's exit status tells a script.
#pragma once

namespace vantor::cli {

enum ExitCode : int {
    ExitSuccess = 0,
    ExitFailed = 1,     // the operation failed for another reason
    ExitUsage = 2,      // bad command line
    ExitPortOpen = 3,   // the serial port could not be opened
    ExitNoAnswer = 4,   // adapter or target did not answer
};

}  // namespace vantor::cli
