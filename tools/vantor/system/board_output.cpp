#include "system/board_output.h"

#include "output/board_report.h"
#include "output/standard_output.h"

namespace vantor::cli {

namespace {

void PrintLines(const std::string& port, std::string& pending, const char* data, size_t size, std::FILE* out)
{
    pending.append(data, size);
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, newline);
        // A board's process on Windows writes its stdout in text mode.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::fprintf(out, "[%s] %s\n", port.c_str(), line.c_str());
        pending.erase(0, newline + 1);
    }
    FlushOutput(out);
}

std::string Unreported(const std::string& command, const BoardOutput& board)
{
    BoardReport report;
    report.command = command;
    report.port = board.port;
    report.exitCode = board.exitCode;
    report.error = "the board's process ended without a report";
    return ReportJson(report);
}

void FinishOutput(BoardOutput& board, std::FILE* out)
{
    if (!board.pendingLine.empty())
        PrintLines(board.port, board.pendingLine, "\n", 1, stderr);
    if (!board.pendingResult.empty())
        PrintLines(board.port, board.pendingResult, "\n", 1, stdout);
    std::fprintf(out, "%s: %s\n", board.port.c_str(),
                 board.exitCode == ExitSuccess ? "ok" : ExitCodeName(board.exitCode));
}

}  // namespace

void TakeOutput(BoardOutput& board, bool isResult, bool json, const char* data, size_t size)
{
    if (isResult && json)
        board.json.append(data, size);
    else if (isResult)
        PrintLines(board.port, board.pendingResult, data, size, stdout);
    else
        PrintLines(board.port, board.pendingLine, data, size, stderr);
}

int FinishBoards(std::vector<BoardOutput>& boards, std::FILE* out, bool json, const std::string& command)
{
    int result = ExitSuccess;
    for (BoardOutput& board : boards) {
        FinishOutput(board, out);
        if (result == ExitSuccess && board.exitCode != ExitSuccess)
            result = board.exitCode;
    }
    if (!json)
        return result;
    std::string all = "{\"boards\":[";
    for (size_t i = 0; i < boards.size(); ++i) {
        std::string one = boards[i].json;
        while (!one.empty() && (one.back() == '\n' || one.back() == '\r'))
            one.pop_back();
        if (i > 0)
            all += ",";
        all += one.empty() ? Unreported(command, boards[i]) : one;
    }
    std::printf("%s],\"exit_code\":%d}\n", all.c_str(), result);
    return result;
}

}  // namespace vantor::cli
