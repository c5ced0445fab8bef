#include "board.h"

#include <cstdio>
#include <cstdlib>

#include "terminal_text.h"
#include "vantor.h"

namespace vantor::cli {

std::string LibraryError()
{
    char text[1024];
    GetLastError_VANTOR(text, sizeof text);
    return text;
}

Board::Board(const RunOptions& options, std::string command)
    : options_(options), window_(options.verbose, options.quiet), started_(std::chrono::steady_clock::now())
{
    report_.command = std::move(command);
    report_.port = options.port;
}

Board::~Board()
{
    if (!finished_)
        Finish();
    if (!keepPowered_)
        Close_VANTOR();
    window_.FinishLine();
}

bool Board::Open()
{
    if (options_.verbose)
        ::setenv("VANTOR_TRACE", "1", 1);  // the library's hex trace of the wire, on stderr
    window_.Register();
    if (!Check(Open_VANTOR(options_.port.c_str(), options_.baud), Step::Open, "open port"))
        return false;
    if (!options_.patch.empty())
        return Check(SetPatchFile_VANTOR(options_.patch.c_str()), Step::Patch, "read patch file");
    return true;
}

bool Board::Identify()
{
    if (!Check(InitializeAdapter_VANTOR(), Step::Adapter, "identify adapter"))
        return false;
    GetAdapterInfo_VANTOR(&report_.adapterVersion, &report_.adapterSerial);
    report_.haveAdapter = true;
    return true;
}

bool Board::StartBootloader(bool powerCycle)
{
    return Check(InitializeTarget_VANTOR(powerCycle ? 1 : 0), Step::Adapter, "start bootloader");
}

bool Board::Unlock(const Password& password, bool asResult)
{
    if (!Check(SetPasswordData_VANTOR(password.data()), Step::Unlock, "unlock"))
        return false;
    report_.processor = GetProcessorType_VANTOR();
    uint8_t major = 0;
    uint8_t minor = 0;
    GetBootloaderVersion_VANTOR(&major, &minor);
    report_.bootloaderMajor = major;
    report_.bootloaderMinor = minor;
    char line[96];
    std::snprintf(line, sizeof line, "Target %s, bootloader v %X.%02X", report_.processor.c_str(), major, minor);
    if (asResult)
        Result(line);
    else
        window_.Line(line);
    return true;
}

bool Board::Check(int result, Step step, const char* what)
{
    if (result != 0)
        return true;
    window_.FinishLine();
    const std::string text = LibraryError();
    report_.error = std::string(what) + ": " + text;
    report_.exitCode = ExitCodeFor(step, text);
    return false;
}

bool Board::Refuse(int exitCode, const std::string& text)
{
    window_.FinishLine();
    report_.error = text;
    report_.exitCode = exitCode;
    return false;
}

void Board::Result(const std::string& text)
{
    window_.FinishLine();
    window_.ClearProgress();
    if (options_.quiet)
        return;
    std::FILE* out = options_.json ? stderr : stdout;
    std::fprintf(out, "%s\n", EscapeKeepingLines(text).c_str());
    std::fflush(out);
}

int Board::Finish()
{
    finished_ = true;
    window_.FinishLine();
    window_.ClearProgress();
    report_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (report_.exitCode != ExitSuccess)
        std::fprintf(stderr, "vantor: %s\n", EscapeKeepingLines(report_.error).c_str());
    if (!options_.logFile.empty() && !AppendProductionLog(options_.logFile, ProductionLogLine(report_, UtcTimestamp())))
        std::fprintf(stderr, "vantor: cannot append to log file %s\n", EscapeForTerminal(options_.logFile).c_str());
    if (options_.json) {
        std::printf("%s\n", ReportJson(report_).c_str());
        std::fflush(stdout);
    }
    return report_.exitCode;
}

}  // namespace vantor::cli
