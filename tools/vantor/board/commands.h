// vantor's commands, each a short sequence of library calls on one board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/flash_erase.h"
#include "board/image_transfer.h"
#include "images/image_frames.h"
#include "images/image_input.h"

namespace vantor::cli {

struct ImageArguments {
    std::string path;
    int fileType = 0;  // of a file vantor writes: 1 TI-TXT, 2 Intel HEX
    // Of a file vantor reads: the format named, none where the file's content tells.
    std::optional<imagecheck::ImageFormat> format;
};

int RunIdentify(const RunOptions& options);
// The 5xx/6xx and FRxx loaders through direct wiring: started, the family shown; with the password
// the user gave, unlocked, and its version bytes, device ID and part shown.
int RunIdentifyLoader(const RunOptions& options, const Password& password);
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
    // Unlocks the old contents for --keep-info, and the segment or main memory erase, which the
    // loader takes only once unlocked.
    Password currentPassword = ErasedPassword();
    // The current password was given: the part is identified before the erase.
    bool passwordGiven = false;
    EraseChoice erase = EraseChoice::Mass;
};
// The production sequence: power cycle into the bootloader, mass erase, unlock with 32 x 0xFF,
// write (with verify), power off; or with --erase image or main: unlock with the current password,
// erase the image's segments or the main memory, write, power off. The image was read and checked
// before; it is held against the part the board reports before the first write (before the erase
// where the password was given).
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

}  // namespace vantor::cli
