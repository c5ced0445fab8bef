// Results and data on stdout: a write that fails (a closed pipe, a full disk) is remembered, so
// that the run cannot end in success with its result lost.
#pragma once

#include <cstdio>

namespace vantor::cli {

// First thing in the run, before anything is opened: a standard descriptor that is closed (cron,
// some supervisors, `>&-`) gets a stand-in, so that the port or a file, opened on the lowest free
// descriptor, never takes its place and receives what is meant for standard output or error. A
// closed standard output gets one that refuses every write, so that what is printed there counts
// as lost; closed standard input and error get /dev/null.
void GuardStandardDescriptors();

// Flushes the stream; when it is stdout and the flush fails, keeps the first reason.
void FlushOutput(std::FILE* stream);

// At the end of the run: exitCode, or, when something written to stdout was lost, a line on
// stderr and ExitNotRecorded in place of a success.
int CheckStandardOutput(int exitCode);

}  // namespace vantor::cli
