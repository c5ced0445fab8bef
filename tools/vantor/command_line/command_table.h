// vantor's commands in one table: each command's name and summary, its own options, what it needs
// before and around its run, and the function that runs it on one board. The steps of a run
// (main.cpp) read the table; none of them names a command.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/image_transfer.h"
#include "command_line/options.h"
#include "image_check/memory_areas.h"
#include "image_check/part_fit.h"
#include "images/image_input.h"

namespace vantor::cli {

// What the checks before the port leave for the command: what was read, parsed and decided.
struct Prepared {
    std::vector<uint8_t> bytes;               // write-bytes
    std::vector<MemoryImage::Run> patchRuns;  // where the patch file lies in RAM; empty without one
    std::optional<Password> givenPassword;    // --password or --password-file
    std::unique_ptr<LoadedImage> image;
    std::optional<imagecheck::StartChoice> ramStart;  // run
    Password unlock = ErasedPassword();               // the password given, else 32 x FF
    Verification verification = Verification::Auto;
};

// What a command needs; each is checked before any port is opened.
enum Need : unsigned {
    AdapterOnly = 1U << 0,    // the adapter's own commands: refused with direct wiring
    SeveralBoards = 1U << 1,  // may run on several ports at once
    ReadsImage = 1U << 2,     // an image file, read and checked before the port is opened
    KeptImage = 1U << 3,      // bytes the board keeps after power-off, no RAM bytes
    RamProgram = 1U << 4,     // a program for RAM and the address it starts at
    CreatesFile = 1U << 5,    // a new image file, refused now rather than after the read
    AddressRange = 1U << 6,   // ADDRESS and SIZE within the 64 KiB address space
    HexBytes = 1U << 7,       // bytes given on the command line
    NoBoard = 1U << 8,        // runs on no board: no port, no checks before one
    // With a --family other than rom and direct wiring, identifies the loader instead of the adapter.
    LoaderIdentify = 1U << 9,
    // Unlocks the loader with the password given (by default 32 x FF, or the image's vectors):
    // on the packet loaders, where a wrong one erases the part, only with one the user gave.
    Unlocks = 1U << 10,
};

struct Command {
    const char* name;
    const char* summary;  // for --help
    unsigned needs;       // Need values
    // Its own options and positionals, bound to the arguments.
    void (*define)(CLI::App& command, Arguments& arguments);
    // Runs it on the board that options name, with what the checks prepared; returns the exit code.
    int (*run)(const RunOptions& options, const Arguments& arguments, const Prepared& prepared);

    bool Needs(Need need) const { return (needs & need) != 0; }
};

// What a command does with its image: writes it into the part, or only compares the part with it.
imagecheck::PartUse ImageUse(const Command& command);

// Every command, in the order --help lists them.
std::span<const Command> Commands();

// The command of that name: the parsed command line names no other.
const Command& FindCommand(const std::string& name);

}  // namespace vantor::cli
