// What can fail without touching a board is settled before any port is opened: the command line's
// own rules first, then the production log, the patch file, the password and the image, each read
// once and checked. A refused file is reported like a failed board.
#pragma once

#include <optional>

#include "command_line/command_table.h"
#include "command_line/early_end.h"
#include "command_line/options.h"

namespace vantor::cli {

// The rules of the command line that the parse cannot see (fills prepared.bytes and the image's
// file type). Returns the exit code when the run ends here (told).
std::optional<int> CheckArguments(const Command& command, Arguments& arguments, EarlyEnd& end, Prepared& prepared);

// Checks the log and reads the files the command needs. Returns the exit code when the run ends here.
std::optional<int> ReadFiles(const Command& command, const Arguments& arguments, EarlyEnd& end, Prepared& prepared);

}  // namespace vantor::cli
