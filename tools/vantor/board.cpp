#include "board.h"

#include <cstdio>
#include <cstdlib>

#include "vantor.h"

namespace vantor::cli {

std::string LibraryError()
{
    char text[1024];
    GetLastError_VANTOR(text, sizeof text);
    return text;
}

Board::Board(const RunOptions& options, std::string command)
    : options_(options), out_(options.json ? stderr : stdout), window_(options.verbose, out_),
      started_(std::chrono::steady_clock::now())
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
    if (!Check(Open_VANTOR(options_.port.c_str(), options_.baud), "open port"))
        return false;
    if (!options_.patch.empty())
        return Check(SetPatchFile_VANTOR(options_.patch.c_str()), "read patch file");
    return true;
}

bool Board::Identify()
{
    if (!Check(InitializeAdapter_VANTOR(), "identify adapter"))
        return false;
    GetAdapterInfo_VANTOR(&report_.adapterVersion, &report_.adapterSerial);
    report_.haveAdapter = true;
    return true;
}

bool Board::StartBootloader(bool powerCycle)
{
    return Check(InitializeTarget_VANTOR(powerCycle ? 1 : 0), "start bootloader");
}

bool Board::Unlock(const Unlocking& unlocking)
{
    const int result = unlocking.fromFile ? SetPasswordFile_VANTOR(unlocking.file.c_str(), unlocking.fileType)
                                          : SetPasswordData_VANTOR(unlocking.bytes.data());
    if (!Check(result, "unlock"))
        return false;
    report_.processor = GetProcessorType_VANTOR();
    uint8_t major = 0;
    uint8_t minor = 0;
    GetBootloaderVersion_VANTOR(&major, &minor);
    report_.bootloaderMajor = major;
    report_.bootloaderMinor = minor;
    char line[96];
    std::snprintf(line, sizeof line, "Target %s, bootloader v %X.%02X", report_.processor.c_str(), major, minor);
    window_.FinishLine();
    window_.Line(line);
    return true;
}

bool Board::Check(int result, const char* what)
{
    if (result != 0)
        return true;
    window_.FinishLine();
    const std::string text = LibraryError();
    report_.error = std::string(what) + ": " + text;
    report_.exitCode = ExitCodeForLibraryText(text);
    return false;
}

bool Board::Refuse(int exitCode, const std::string& text)
{
    window_.FinishLine();
    report_.error = text;
    report_.exitCode = exitCode;
    return false;
}

int Board::Finish()
{
    finished_ = true;
    window_.FinishLine();
    report_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (report_.imageBytes == 0)
        report_.imageBytes = window_.ImageBytes();
    if (report_.exitCode != ExitSuccess)
        std::fprintf(stderr, "vantor: %s\n", report_.error.c_str());
    if (!options_.logFile.empty() && !AppendProductionLog(options_.logFile, ProductionLogLine(report_, UtcTimestamp())))
        std::fprintf(stderr, "vantor: cannot append to log file %s\n", options_.logFile.c_str());
    if (options_.json) {
        std::printf("%s\n", ReportJson(report_).c_str());
        std::fflush(stdout);
    }
    return report_.exitCode;
}

}  // namespace vantor::cli
