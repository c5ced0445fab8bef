// vantor's command line: every value it can set and the helpers the commands' own options are
// built from. The commands are in command_table.h, the parse in parser.h.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/commands.h"
#include "images/image_frames.h"
#include "production_record/production_log.h"

namespace vantor::cli {

struct PasswordOptions {
    std::string hex;
    std::string file;
};

// The values CLI11 fills in. The commands share the positionals (address, size, file) and the
// options of the same name, as only one command runs.
struct Arguments {
    std::string command;  // the command's name, once parsed

    std::vector<std::string> ports;
    std::optional<std::string> baudText;
    std::optional<std::string> patch;
    std::optional<std::string> wiringText;
    std::optional<std::string> familyText;
    std::optional<std::string> partText;
    std::string format;
    std::optional<uint32_t> base;  // --base: where a raw binary starts
    RunOptions run;
    bool allowTruncated = false;
    // --high-memory: image bytes and read ranges above FFFF, up to HighMemoryEnd.
    bool highMemory = false;
    unsigned logWaitSeconds = static_cast<unsigned>(DefaultLogWait.count());

    std::string state;          // power: on or off
    bool noPowerCycle = false;  // start-bootloader
    PasswordOptions password;
    uint32_t address = 0;
    uint32_t size = 0;
    std::vector<std::string> byteTexts;  // write-bytes
    ImageArguments image;
    bool noVerify = false;
    std::string verifyMode = "auto";
    uint32_t frameSize = DefaultFrameSize;
    bool keepInfo = false;       // program
    std::string erase = "mass";  // program --erase: image, main or mass
    bool blank = false;          // program --blank: the part's vectors are erased, its password 32 x FF
    bool unlockInfoA = false;    // program, write, write-bytes, erase-segment: information segment A may change
    uint32_t startAddress = 0;
    bool startGiven = false;  // run --start
    std::string partFilter;   // parts: the names listed start with this
};

// For info and verify: what a wrong password does on some loaders.
extern const char* const WrongPasswordWarning;

// CLI11 validators that read hexadecimal addresses and decimal-or-hex sizes.
CLI::Validator Address();
CLI::Validator Size();
// The same for the ranges read and read-memory take: any 32-bit value, kept within reach by the
// checks that follow the parse (which know whether --high-memory was given).
CLI::Validator RangeAddress();
CLI::Validator RangeSize();

// One past the highest address --high-memory lets an image or a read reach: the flash of the
// F261x, FG461x and F47xx ends at 1FFFF (their data sheets' memory organisation), the most any
// ROM loader part has. Whether the board's own loader reaches there is known after the unlock.
inline constexpr uint32_t HighMemoryEnd = 0x20000;
// One past the 5xx/6xx and FRxx loaders' 24-bit addresses (SLAU319 3.5, SLAU550 4.4).
inline constexpr uint32_t PacketLoaderAddressEnd = 0x1000000;

// An address of the loader's commands (erase-segment, write-bytes, load-pc): up to FFFF on the ROM
// loader, up to FFFFFF with a --family other than rom. Checked once the family is settled.
CLI::Validator LoaderAddress();

void AddFrameSizeOption(CLI::App& command, Arguments& arguments);
void AddPasswordOptions(CLI::App& command, Arguments& arguments);
// --unlock-info-a: information segment A (1980-19FF) of a 5xx/6xx part may be written or erased.
void AddInfoAOption(CLI::App& command, Arguments& arguments);
void AddVerifyOptions(CLI::App& command, Arguments& arguments);

}  // namespace vantor::cli
