#include "command_line/early_end.h"

#include <cstdio>

#include "output/board_report.h"
#include "output/standard_output.h"
#include "output/terminal_text.h"

namespace vantor::cli {

namespace {

// A run that ended before any port was opened (a usage error, a refused image, patch or log file):
// reported like a failed run on each port, with nothing sent to any board, so that --json (and,
// for a refused file, the production log) shows it too.
struct NotStarted {
    std::string command;  // empty when the command line did not get as far as naming it
    std::string image;    // the refused file, if any
    int exitCode = 0;
    std::string error;
    bool toldAlready = false;  // the error is on stderr already
    bool recordInLog = false;  // the production log was checked and takes the lines
};

// Prints the reports as --json wants them: one object for one board, else all in one object.
void PrintJsonReports(const std::vector<std::string>& objects, int exitCode)
{
    if (objects.size() == 1) {
        std::printf("%s\n", objects.front().c_str());
    } else {
        std::string all;
        for (const auto& one : objects)
            all += (all.empty() ? "" : ",") + one;
        std::printf("{\"boards\":[%s],\"exit_code\":%d}\n", all.c_str(), exitCode);
    }
    FlushOutput(stdout);
}

// Tells the end on stderr, in the log and as JSON as asked; returns the exit code.
int ReportNotStarted(const RunOptions& options, const std::vector<std::string>& ports, const NotStarted& run)
{
    if (!run.toldAlready)
        std::fprintf(stderr, "vantor: %s\n", EscapeKeepingLines(run.error).c_str());
    std::vector<std::string> objects;
    const std::vector<std::string> boards = ports.empty() ? std::vector<std::string>{""} : ports;
    for (const auto& port : boards) {
        BoardReport report;
        report.started = options.started;
        report.command = run.command;
        report.port = port;
        report.image = run.image;
        report.jobRan = false;
        report.exitCode = run.exitCode;
        report.error = run.error;
        if (run.recordInLog) {
            report.logAsked = !options.logFile.empty();
            report.logPath = options.logFile;
            report.logWait = options.logWait;
        }
        RecordInProductionLog(report);
        objects.push_back(ReportJson(report));
    }
    if (options.json)
        PrintJsonReports(objects, run.exitCode);
    return run.exitCode;
}

}  // namespace

int EarlyEnd::Usage(const std::string& text, bool toldAlready)
{
    return ReportNotStarted(run_, ports_, {command_, "", ExitUsage, text, toldAlready, false});
}

int EarlyEnd::RefusedFile(const std::string& path, const std::string& error)
{
    return ReportNotStarted(run_, ports_, {command_, path, ExitBadImage, error, false, logChecked_});
}

int EarlyEnd::LogProblem(const vantor::cli::LogProblem& problem)
{
    const std::string text = problem.exitCode == ExitUsage ? problem.error : problem.error + "; no board was touched";
    return ReportNotStarted(run_, ports_, {command_, "", problem.exitCode, text, false, false});
}

}  // namespace vantor::cli
