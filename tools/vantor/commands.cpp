#include "commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "image_digest.h"
#include "image_transfer.h"
#include "standard_output.h"
#include "terminal_text.h"
#include "vantor.h"

namespace vantor::cli {

namespace {

constexpr uint32_t InfoMemoryStart = 0x1000;
constexpr uint32_t InfoMemorySize = 0x100;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void NoteImage(Board& board, const LoadedImage& image)
{
    BoardReport& report = board.Report();
    report.image = image.path;
    report.imageSha256 = image.sha256;
    report.imageBytes = image.memory.ByteCount();
}

bool OpenIntoBootloader(Board& board, const Password* password)
{
    if (!board.Open() || !board.Identify() || !board.StartBootloader())
        return false;
    return password == nullptr || board.Unlock(*password);
}

// The end of the production sequence: through the adapter the board is switched off; direct
// wiring has no supply switch, so the target is reset into the program it now holds.
bool LeaveProgrammed(Board& board)
{
    if (board.Options().wiring.Direct())
        return board.Check(ResetTarget_VANTOR(), Step::Adapter, "reset");
    return board.Check(PowerOff_VANTOR(), Step::Adapter, "power off");
}

void PrintHexDump(std::FILE* out, uint32_t address, const std::vector<uint8_t>& bytes)
{
    for (size_t offset = 0; offset < bytes.size(); offset += 16) {
        std::fprintf(out, "%04lX:", static_cast<unsigned long>(address + offset));
        std::string ascii;
        for (size_t i = offset; i < offset + 16; ++i) {
            if (i < bytes.size()) {
                std::fprintf(out, " %02X", bytes[i]);
                ascii += std::isprint(bytes[i]) ? static_cast<char>(bytes[i]) : '.';
            } else {
                std::fprintf(out, "   ");
            }
        }
        std::fprintf(out, "  %s\n", ascii.c_str());
    }
    FlushOutput(out);
}

}  // namespace

int ChooseFileType(const std::string& format, const std::string& path)
{
    const std::string f = Lower(format);
    if (f == "txt" || f == "ti-txt" || f == "titxt")
        return VantorFileTiTxt;
    if (f == "hex" || f == "ihex" || f == "intel-hex")
        return VantorFileIntelHex;
    if (!f.empty() && f != "auto")
        return 0;
    const auto dot = path.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : Lower(path.substr(dot + 1));
    if (extension == "txt")
        return VantorFileTiTxt;
    if (extension == "hex" || extension == "ihex" || extension == "ihx")
        return VantorFileIntelHex;
    return 0;
}

std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& text)
{
    std::string digits;
    std::vector<uint8_t> bytes;
    auto flush = [&]() -> bool {
        if (digits.empty())
            return true;
        if (digits.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
        digits.clear();
        return true;
    };
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        } else if (c == ' ' || c == ':' || c == ',' || c == '-' || c == '\t') {
            if (!flush())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!flush())
        return std::nullopt;
    return bytes;
}

std::optional<Password> ParsePassword(const std::string& text)
{
    const auto bytes = ParseHexBytes(text);
    if (!bytes || bytes->size() != 32)
        return std::nullopt;
    Password password;
    std::copy(bytes->begin(), bytes->end(), password.begin());
    return password;
}

int RunIdentify(const RunOptions& options)
{
    Board board(options, "identify");
    if (board.Open() && board.Identify()) {
        const BoardReport& r = board.Report();
        char line[80];
        std::snprintf(line, sizeof line, "Adapter version %u.%u, serial number %u", r.adapterVersion >> 8,
                      r.adapterVersion & 0xFFu, r.adapterSerial);
        board.Result(line);
    }
    return board.Finish();
}

int RunPower(const RunOptions& options, bool on)
{
    Board board(options, on ? "power on" : "power off");
    if (board.Open() &&
        board.Check(on ? PowerOn_VANTOR() : PowerOff_VANTOR(), Step::Adapter, on ? "power on" : "power off") && on)
        board.KeepTargetPowered();
    return board.Finish();
}

int RunStartBootloader(const RunOptions& options, bool powerCycle)
{
    Board board(options, "start-bootloader");
    if (board.Open())
        board.StartBootloader(powerCycle);
    return board.Finish();
}

int RunReset(const RunOptions& options)
{
    Board board(options, "reset");
    if (board.Open() && board.Check(ResetTarget_VANTOR(), Step::Adapter, "reset"))
        board.KeepTargetPowered();
    return board.Finish();
}

int RunSignal(const RunOptions& options)
{
    Board board(options, "signal");
    int32_t signal = 0;
    if (board.Open() && board.Check(PollTargetSignal_VANTOR(&signal), Step::Signal, "poll target signal")) {
        board.Report().signal = signal;
        board.Result("Target signal " + std::to_string(signal));
    }
    return board.Finish();
}

int RunMassErase(const RunOptions& options)
{
    Board board(options, "mass-erase");
    if (OpenIntoBootloader(board, nullptr))
        board.Check(MassErase_VANTOR(), Step::Erase, "mass erase");
    return board.Finish();
}

int RunSegmentErase(const RunOptions& options, const Password& password, uint32_t address)
{
    Board board(options, "erase-segment");
    if (OpenIntoBootloader(board, &password))
        board.Check(SectorErase_VANTOR(address), Step::Erase, "segment erase");
    return board.Finish();
}

int RunInfo(const RunOptions& options, const Password& password)
{
    Board board(options, "info");
    if (board.Open() && board.Identify() && board.StartBootloader())
        board.Unlock(password, true);
    return board.Finish();
}

int RunReadMemory(const RunOptions& options, const Password& password, uint32_t address, uint32_t size)
{
    Board board(options, "read-memory");
    std::vector<uint8_t> bytes;
    if (OpenIntoBootloader(board, &password) && ReadMemory(board, address, size, bytes)) {
        BoardReport& report = board.Report();
        report.haveRead = true;
        report.readAddress = address;
        report.readSize = size;
        report.readBytes = bytes;
        board.Window().FinishLine();
        if (!options.json)
            PrintHexDump(stdout, address, bytes);
    }
    return board.Finish();
}

int RunWriteBytes(const RunOptions& options, const Password& password, uint32_t address,
                  const std::vector<uint8_t>& bytes)
{
    Board board(options, "write-bytes");
    if (OpenIntoBootloader(board, &password))
        board.Check(TxData_VANTOR(address, bytes.data(), static_cast<uint32_t>(bytes.size()), 1), Step::Write,
                    "write bytes");
    return board.Finish();
}

int RunLoadPC(const RunOptions& options, const Password& password, uint32_t address)
{
    Board board(options, "load-pc");
    if (OpenIntoBootloader(board, &password) && board.Check(LoadPC_VANTOR(address), Step::Run, "load PC"))
        board.KeepTargetPowered();  // the target now runs from there
    return board.Finish();
}

int RunWriteFile(const RunOptions& options, const Password& password, const LoadedImage& image, Verification verify,
                 uint32_t frameSize)
{
    Board board(options, "write");
    NoteImage(board, image);
    // Without an erase nothing is known of the memory under a frame of 0xFF (RAM, for one, takes
    // what is written), so every frame is sent.
    const TransferOptions transfer{frameSize, verify, false};
    const bool verified = verify != Verification::None;
    if (OpenIntoBootloader(board, &password) && WriteImage(board, image.memory, DisplayName(image.path), transfer))
        board.Result(verified ? "Image written and verified" : "Image written");
    return board.Finish();
}

int RunReadFile(const RunOptions& options, const Password& password, const ImageArguments& image, uint32_t address,
                uint32_t size)
{
    Board board(options, "read");
    BoardReport& report = board.Report();
    report.image = image.path;
    report.imageBytes = size;
    report.haveRead = true;
    report.readAddress = address;
    report.readSize = size;
    if (OpenIntoBootloader(board, &password) &&
        board.Check(ReadFile_VANTOR(image.path.c_str(), image.fileType, address, size), Step::Read, "read")) {
        report.imageSha256 = FileSha256(image.path);
        board.Result("Read " + std::to_string(size) + " bytes into " + image.path);
    }
    return board.Finish();
}

int RunProgram(const RunOptions& options, const ProgramArguments& arguments)
{
    Board board(options, "program");
    const LoadedImage& image = *arguments.image;
    NoteImage(board, image);
    std::vector<uint8_t> info;
    // The image is written only once the erase has succeeded (the && below), so its blank frames
    // need not be sent.
    const TransferOptions transfer{arguments.frameSize, arguments.verify, true};
    const bool done =
        board.Open() && board.Identify() && board.StartBootloader() &&
        // Calibration data lives in the information memory, which the mass erase clears too.
        (!arguments.keepInfo ||
         (board.Unlock(arguments.currentPassword) && ReadMemory(board, InfoMemoryStart, InfoMemorySize, info))) &&
        board.Check(MassErase_VANTOR(), Step::Erase, "mass erase") && board.Unlock(ErasedPassword()) &&
        (!arguments.keepInfo || WriteMemory(board, InfoMemoryStart, info, arguments.frameSize, transfer.erased)) &&
        WriteImage(board, image.memory, DisplayName(image.path), transfer) && LeaveProgrammed(board);
    if (done) {
        board.KeepTargetPowered();  // already powered down (or running): nothing to do on closing
        board.Result(arguments.keepInfo ? "Board programmed, information memory kept" : "Board programmed");
    }
    return board.Finish();
}

int RunVerify(const RunOptions& options, const LoadedImage& image, const Password& password, uint32_t frameSize)
{
    Board board(options, "verify");
    NoteImage(board, image);
    if (OpenIntoBootloader(board, &password) && VerifyImage(board, image.memory, DisplayName(image.path), frameSize))
        board.Result("Target matches the image");
    return board.Finish();
}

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

}  // namespace vantor::cli
