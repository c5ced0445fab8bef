// Results and data on stdout: a write that fails (a closed pipe, a full disk) is remembered, so
// that the run cannot end in success with its result lost.
#pragma once

#include <cstdio>

namespace vantor::cli {

// Flushes the stream; when it is stdout and the flush fails, keeps the first reason.
void FlushOutput(std::FILE* stream);

// At the end of the run: exitCode, or, when something written to stdout was lost, a line on
// stderr and ExitNotRecorded in place of a success.
int CheckStandardOutput(int exitCode);

}  // namespace vantor::cli
