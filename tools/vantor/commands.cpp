#include "commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "image_digest.h"
#include "vantor.h"

namespace vantor::cli {

namespace {

constexpr uint32_t InfoMemoryStart = 0x1000;
constexpr uint32_t InfoMemorySize = 0x100;
constexpr uint32_t ReadChunk = 128;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool Readable(const std::string& path)
{
    std::ifstream file(path);
    return static_cast<bool>(file);
}

// Image checks the library would only make after the port is open and the target powered.
bool CheckImage(Board& board, const ImageArguments& image)
{
    BoardReport& report = board.Report();
    report.image = image.path;
    if (!Readable(image.path))
        return board.Refuse(ExitBadImage, "cannot read image file " + image.path);
    report.imageSha256 = FileSha256(image.path);
    return true;
}

bool OpenIntoBootloader(Board& board, const Unlocking* unlocking)
{
    if (!board.Open() || !board.Identify() || !board.StartBootloader())
        return false;
    return unlocking == nullptr || board.Unlock(*unlocking);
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
}

// Reads memory in pieces the bootloader can answer.
bool ReadMemory(Board& board, uint32_t address, uint32_t size, std::vector<uint8_t>& bytes)
{
    bytes.assign(size, 0);
    for (uint32_t done = 0; done < size;) {
        const uint32_t length = std::min(ReadChunk, size - done);
        uint32_t received = 0;
        if (!board.Check(RxData_VANTOR(address + done, bytes.data() + done, length, &received), "read memory"))
            return false;
        done += length;
    }
    return true;
}

// Writes back what was read, with verify, in frames the bootloader takes.
bool WriteMemory(Board& board, uint32_t address, const std::vector<uint8_t>& bytes, const char* what)
{
    for (uint32_t done = 0; done < bytes.size();) {
        const uint32_t length = std::min<uint32_t>(ReadChunk, static_cast<uint32_t>(bytes.size()) - done);
        if (!board.Check(TxData_VANTOR(address + done, bytes.data() + done, length, 1), what))
            return false;
        done += length;
    }
    return true;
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
        board.Window().Line(line);
    }
    return board.Finish();
}

int RunPower(const RunOptions& options, bool on)
{
    Board board(options, on ? "power on" : "power off");
    if (board.Open() && board.Check(on ? PowerOn_VANTOR() : PowerOff_VANTOR(), on ? "power on" : "power off") && on)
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
    if (board.Open() && board.Check(ResetTarget_VANTOR(), "reset"))
        board.KeepTargetPowered();
    return board.Finish();
}

int RunSignal(const RunOptions& options)
{
    Board board(options, "signal");
    int32_t signal = 0;
    if (board.Open() && board.Check(PollTargetSignal_VANTOR(&signal), "poll target signal"))
        board.Window().Line("Target signal " + std::to_string(signal));
    return board.Finish();
}

int RunMassErase(const RunOptions& options)
{
    Board board(options, "mass-erase");
    if (OpenIntoBootloader(board, nullptr))
        board.Check(MassErase_VANTOR(), "mass erase");
    return board.Finish();
}

int RunSegmentErase(const RunOptions& options, const Unlocking& unlocking, uint32_t address)
{
    Board board(options, "erase-segment");
    if (OpenIntoBootloader(board, &unlocking))
        board.Check(SectorErase_VANTOR(address), "segment erase");
    return board.Finish();
}

int RunInfo(const RunOptions& options, const Unlocking& unlocking)
{
    Board board(options, "info");
    OpenIntoBootloader(board, &unlocking);
    return board.Finish();
}

int RunReadMemory(const RunOptions& options, const Unlocking& unlocking, uint32_t address, uint32_t size)
{
    Board board(options, "read-memory");
    std::vector<uint8_t> bytes;
    if (OpenIntoBootloader(board, &unlocking) && ReadMemory(board, address, size, bytes)) {
        board.Window().FinishLine();
        PrintHexDump(board.Out(), address, bytes);
    }
    return board.Finish();
}

int RunWriteBytes(const RunOptions& options, const Unlocking& unlocking, uint32_t address,
                  const std::vector<uint8_t>& bytes)
{
    Board board(options, "write-bytes");
    if (OpenIntoBootloader(board, &unlocking))
        board.Check(TxData_VANTOR(address, bytes.data(), static_cast<uint32_t>(bytes.size()), 1), "write bytes");
    return board.Finish();
}

int RunLoadPC(const RunOptions& options, const Unlocking& unlocking, uint32_t address)
{
    Board board(options, "load-pc");
    if (OpenIntoBootloader(board, &unlocking) && board.Check(LoadPC_VANTOR(address), "load PC"))
        board.KeepTargetPowered();  // the target now runs from there
    return board.Finish();
}

int RunWriteFile(const RunOptions& options, const Unlocking& unlocking, const ImageArguments& image, bool verify)
{
    Board board(options, "write");
    if (CheckImage(board, image) && OpenIntoBootloader(board, &unlocking))
        board.Check(WriteFile_VANTOR(image.path.c_str(), image.fileType, verify ? 1 : 0), "write");
    return board.Finish();
}

int RunReadFile(const RunOptions& options, const Unlocking& unlocking, const ImageArguments& image, uint32_t address,
                uint32_t size)
{
    Board board(options, "read");
    board.Report().image = image.path;
    board.Report().imageBytes = size;
    if (OpenIntoBootloader(board, &unlocking) &&
        board.Check(ReadFile_VANTOR(image.path.c_str(), image.fileType, address, size), "read"))
        board.Report().imageSha256 = FileSha256(image.path);
    return board.Finish();
}

int RunProgram(const RunOptions& options, const ProgramArguments& arguments)
{
    Board board(options, "program");
    const Unlocking erased;  // 32 x 0xFF: what the password is after a mass erase
    std::vector<uint8_t> info;
    const bool done =
        CheckImage(board, arguments.image) && board.Open() && board.Identify() && board.StartBootloader() &&
        // Calibration data lives in the information memory, which the mass erase clears too.
        (!arguments.keepInfo || (board.Unlock(arguments.currentPassword) &&
                                 ReadMemory(board, InfoMemoryStart, InfoMemorySize, info))) &&
        board.Check(MassErase_VANTOR(), "mass erase") && board.Unlock(erased) &&
        (!arguments.keepInfo || WriteMemory(board, InfoMemoryStart, info, "restore information memory")) &&
        board.Check(WriteFile_VANTOR(arguments.image.path.c_str(), arguments.image.fileType, arguments.verify ? 1 : 0),
                    "write") &&
        board.Check(PowerOff_VANTOR(), "power off");
    if (done) {
        board.KeepTargetPowered();  // already powered down: no second power-off on closing
        board.Window().Line(arguments.keepInfo ? "Board programmed, information memory kept" : "Board programmed");
    }
    return board.Finish();
}

int RunVerify(const RunOptions& options, const ImageArguments& image, const std::optional<Unlocking>& unlocking)
{
    Board board(options, "verify");
    Unlocking own;
    own.fromFile = true;
    own.file = image.path;
    own.fileType = image.fileType;
    if (CheckImage(board, image) && OpenIntoBootloader(board, unlocking ? &*unlocking : &own) &&
        board.Check(VerifyFile_VANTOR(image.path.c_str(), image.fileType), "verify"))
        board.Window().Line("Target matches the image");
    return board.Finish();
}

}  // namespace vantor::cli
