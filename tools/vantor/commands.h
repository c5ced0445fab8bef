// vantor's commands, each a short sequence of library calls on one board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board.h"
#include "image_frames.h"
#include "image_input.h"
#include "image_transfer.h"

namespace vantor::cli {

struct ImageArguments {
    std::string path;
    int fileType = 0;  // 1 TI-TXT, 2 Intel HEX
};

// The file type from --format (txt, hex) or else from the file's extension; 0 when unknown.
int ChooseFileType(const std::string& format, const std::string& path);

// 32 password bytes from hex text; separators (blanks, ':', ',', '-') between bytes are allowed.
std::optional<Password> ParsePassword(const std::string& text);
// Hex bytes from text, as for the password but of any count.
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& text);

int RunIdentify(const RunOptions& options);
int RunPower(const RunOptions& options, bool on);
int RunStartBootloader(const RunOptions& options, bool powerCycle);
int RunReset(const RunOptions& options);
int RunSignal(const RunOptions& options);

int RunMassErase(const RunOptions& options);
int RunSegmentErase(const RunOptions& options, const Password& password, uint32_t address);
int RunInfo(const RunOptions& options, const Password& password);
int RunReadMemory(const RunOptions& options, const Password& password, uint32_t address, uint32_t size);
int RunWriteBytes(const RunOptions& options, const Password& password, uint32_t address,
                  const std::vector<uint8_t>& bytes);
int RunLoadPC(const RunOptions& options, const Password& password, uint32_t address);

int RunWriteFile(const RunOptions& options, const Password& password, const LoadedImage& image, Verification verify,
                 uint32_t frameSize);
int RunReadFile(const RunOptions& options, const Password& password, const ImageArguments& image, uint32_t address,
                uint32_t size);

struct ProgramArguments {
    const LoadedImage* image = nullptr;
    Verification verify = Verification::Auto;
    uint32_t frameSize = DefaultFrameSize;
    bool keepInfo = false;
    Password currentPassword = ErasedPassword();  // unlocks the old contents for --keep-info
};
// The production sequence: power cycle into the bootloader, mass erase, unlock with 32 x 0xFF,
// write (with verify), power off. The image was read and checked before.
int RunProgram(const RunOptions& options, const ProgramArguments& arguments);
// Unlocks with the password given (by default the image's own vectors) and compares the target with the image.
int RunVerify(const RunOptions& options, const LoadedImage& image, const Password& password, uint32_t frameSize);

struct RamProgramArguments {
    const LoadedImage* image = nullptr;    // all of it in RAM, checked before
    Password password = ErasedPassword();  // erased or given, as for write
    uint32_t start = 0;
    std::string startOrigin;  // where the start address came from, for the user
    uint32_t frameSize = DefaultFrameSize;
    // What the patch file (for loaders up to 1.10) puts into RAM; empty without one.
    std::vector<MemoryImage::Run> patch;
};
// Loads a program into RAM and starts it, in one session: the target is left powered and running
// it, since power-off would take the program with it.
int RunRamProgram(const RunOptions& options, const RamProgramArguments& arguments);

// A run that ended before any port was opened (a usage error, a refused image, patch or log file):
// reported like a failed run on each port, with nothing sent to any board, so that --json (and,
// for a refused file, the production log) shows it too. Returns the exit code.
struct NotStarted {
    std::string command;  // empty when the command line did not get as far as naming it
    std::string image;    // the refused file, if any
    int exitCode = 0;
    std::string error;
    bool toldAlready = false;  // the error is on stderr already
    bool recordInLog = false;  // the production log was checked and takes the lines
};
int ReportNotStarted(const RunOptions& options, const std::vector<std::string>& ports, const NotStarted& run);

// Prints the reports as --json wants them: one object for one board, else all in one object.
void PrintJsonReports(const std::vector<std::string>& objects, int exitCode);

}  // namespace vantor::cli
