// The production log (--log): one line per board, appended by any number of vantor processes at
// once. It is checked before a board is touched, and a line that cannot be written is an error
// of its own, so that a line's exit code alone tells "programmed and recorded" from the rest.
#pragma once

#include <chrono>
#include <string>

#include "system/log_file.h"

namespace vantor::cli {

// How long a run waits for a lock another process holds on the log before giving up.
constexpr std::chrono::seconds DefaultLogWait{10};

// Before the port opens: the path must be a regular file that can be appended to (it is created
// when missing), never a FIFO, device or folder, and must not stay locked by another process for
// longer than wait. A lock is told on stderr at once.
LogProblem CheckProductionLog(const std::string& path, std::chrono::milliseconds wait);

// Appends the line under an exclusive lock (so that parallel runs never mix lines), flushed to the
// disk. On a failed write the file is cut back to where it was, so that no half line remains.
LogProblem AppendProductionLog(const std::string& path, const std::string& line, std::chrono::milliseconds wait);

}  // namespace vantor::cli
