// What the boards' processes print, gathered and passed on the same way on every system: the
// processes and pipes differ (fork and poll, CreateProcess and a thread a pipe), this does not.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "board/exit_codes.h"

namespace vantor::cli {

struct BoardOutput {
    std::string port;
    std::string pendingLine;    // the unfinished last line of its stderr
    std::string pendingResult;  // the same of its stdout
    std::string json;           // with --json, its stdout whole: the board's JSON object
    int exitCode = ExitFailed;
};

// Bytes from the board's stdout (isResult) or stderr: each finished line printed as "[port] line"
// on our own stdout or stderr; with json its stdout is kept for FinishBoards instead.
void TakeOutput(BoardOutput& board, bool isResult, bool json, const char* data, size_t size);

// Once every board's process has ended and its exitCode is set: each board's unfinished lines,
// then its result line ("port: ok" or the exit code's name) on out; with json then
// {"boards":[...],"exit_code":N} on stdout, where a board whose process ended without its JSON
// object is given one that says so. Returns 0 when every board succeeded, else the first failing
// board's code.
int FinishBoards(std::vector<BoardOutput>& boards, std::FILE* out, bool json, const std::string& command);

}  // namespace vantor::cli
