#include "command_line/command_table.h"

#include <algorithm>
#include <array>

#include "board/commands.h"
#include "output/part_table.h"
#include "vantor_loader.h"

namespace vantor::cli {

namespace {

// ---- The adapter's own commands, and the target's lines ----

void NoOptions(CLI::App& /*command*/, Arguments& /*arguments*/) {}

void IdentifyOptions(CLI::App& command, Arguments& arguments)
{
    AddPasswordOptions(command, arguments);
    command.footer("With --family 5xx, frxx or auto and direct wiring there is no adapter: the loader is started "
                   "and its family shown; with the password the part holds (--password, --password-file) also its "
                   "version bytes, device ID and part. A wrong password erases the program of these parts.");
}

int Identify(const RunOptions& options, const Arguments& /*arguments*/, const Prepared& prepared)
{
    if (options.family != VantorLoaderFamilyRom && options.wiring.Direct())
        return RunIdentifyLoader(options, prepared.unlock);
    return RunIdentify(options);
}

void PowerOptions(CLI::App& command, Arguments& arguments)
{
    command.add_option("state", arguments.state, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
}

int Power(const RunOptions& options, const Arguments& arguments, const Prepared& /*prepared*/)
{
    return RunPower(options, arguments.state == "on");
}

void StartBootloaderOptions(CLI::App& command, Arguments& arguments)
{
    command.add_flag("--no-power-cycle", arguments.noPowerCycle, "do not switch the supply off first");
}

int StartBootloader(const RunOptions& options, const Arguments& arguments, const Prepared& /*prepared*/)
{
    return RunStartBootloader(options, !arguments.noPowerCycle);
}

int Reset(const RunOptions& options, const Arguments& /*arguments*/, const Prepared& /*prepared*/)
{
    return RunReset(options);
}

int Signal(const RunOptions& options, const Arguments& /*arguments*/, const Prepared& /*prepared*/)
{
    return RunSignal(options);
}

// ---- The loader's commands on memory ----

void InfoOptions(CLI::App& command, Arguments& arguments)
{
    AddPasswordOptions(command, arguments);
    command.footer(WrongPasswordWarning);
}

int Info(const RunOptions& options, const Arguments& /*arguments*/, const Prepared& prepared)
{
    return RunInfo(options, prepared.unlock);
}

int MassErase(const RunOptions& options, const Arguments& /*arguments*/, const Prepared& /*prepared*/)
{
    return RunMassErase(options);
}

void EraseSegmentOptions(CLI::App& command, Arguments& arguments)
{
    command.add_option("address", arguments.address, "an address in the segment")
        ->required()
        ->transform(LoaderAddress());
    AddPasswordOptions(command, arguments);
    AddInfoAOption(command, arguments);
}

int EraseSegment(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    return RunSegmentErase(options, prepared.unlock, arguments.address);
}

void ReadMemoryOptions(CLI::App& command, Arguments& arguments)
{
    command.add_option("address", arguments.address, "start address")->required()->transform(RangeAddress());
    command.add_option("size", arguments.size, "number of bytes")->required()->transform(RangeSize());
    AddPasswordOptions(command, arguments);
}

int ReadMemory(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    return RunReadMemory(options, prepared.unlock, arguments.address, arguments.size);
}

void WriteBytesOptions(CLI::App& command, Arguments& arguments)
{
    command.add_option("address", arguments.address, "start address")->required()->transform(LoaderAddress());
    command.add_option("bytes", arguments.byteTexts, "bytes in hexadecimal, an even count (e.g. 3F 40 00 12)")
        ->required();
    AddPasswordOptions(command, arguments);
    AddInfoAOption(command, arguments);
}

int WriteBytes(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    return RunWriteBytes(options, prepared.unlock, arguments.address, prepared.bytes);
}

void LoadPcOptions(CLI::App& command, Arguments& arguments)
{
    command.add_option("address", arguments.address, "address to start at")->required()->transform(LoaderAddress());
    AddPasswordOptions(command, arguments);
}

int LoadPc(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    return RunLoadPC(options, prepared.unlock, arguments.address);
}

// ---- Image files ----

void ImageFile(CLI::App& command, Arguments& arguments, const char* text)
{
    command.add_option("file", arguments.image.path, text)->required();
}

void WriteOptions(CLI::App& command, Arguments& arguments)
{
    ImageFile(command, arguments, "TI-TXT or Intel HEX image");
    AddVerifyOptions(command, arguments);
    AddFrameSizeOption(command, arguments);
    AddPasswordOptions(command, arguments);
    AddInfoAOption(command, arguments);
}

int Write(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    return RunWriteFile(options, prepared.unlock, *prepared.image, prepared.verification, arguments.frameSize);
}

void ReadOptions(CLI::App& command, Arguments& arguments)
{
    ImageFile(command, arguments, "image file to create");
    ReadMemoryOptions(command, arguments);
}

int Read(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    return RunReadFile(options, prepared.unlock, arguments.image, arguments.address, arguments.size);
}

void ProgramOptions(CLI::App& command, Arguments& arguments)
{
    ImageFile(command, arguments, "TI-TXT or Intel HEX image");
    AddVerifyOptions(command, arguments);
    AddFrameSizeOption(command, arguments);
    command.add_flag("--keep-info", arguments.keepInfo,
                     "keep the information memory (1000-10FF, calibration data) across the mass erase");
    command
        .add_option("--erase", arguments.erase,
                    "what is erased before the write: mass (default: all flash), main (the main memory, the "
                    "information memory kept) or image (only the segments the image writes)")
        ->check(CLI::IsMember({"mass", "main", "image"}));
    command.add_flag("--blank", arguments.blank,
                     "with --erase image or main: the part is blank (its vectors erased), so its password is 32 x FF");
    AddPasswordOptions(command, arguments);
    AddInfoAOption(command, arguments);
    command.footer("With the current password (--password or --password-file) the part is unlocked and identified "
                   "before the erase, and an image it cannot hold is refused with nothing erased; without it, "
                   "after the erase, before anything is written. With --keep-info the old contents are read with "
                   "the current password (default 32 x FF) before the erase and written back, verified, after it; "
                   "until then a copy is kept on disk (beside the --log file, else in "
                   "$XDG_STATE_HOME/vantor), and named with the command to restore it where the board "
                   "no longer answers.\n"
                   "--erase image and main erase only once the loader is unlocked, with the password the part "
                   "holds now: give it (--password, or --password-file with the image the part holds), or "
                   "--blank for a part whose vectors are erased. A wrong password is refused (exit 5); on F2xx "
                   "and some F4xx parts (loaders 2.x) it erases all of the flash.");
}

int Program(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    ProgramArguments program;
    program.image = prepared.image.get();
    program.verify = prepared.verification;
    program.frameSize = arguments.frameSize;
    program.keepInfo = arguments.keepInfo;
    program.currentPassword = prepared.unlock;
    program.passwordGiven = prepared.givenPassword.has_value();
    program.erase = arguments.erase == "image"  ? EraseChoice::Image
                    : arguments.erase == "main" ? EraseChoice::Main
                                                : EraseChoice::Mass;
    return RunProgram(options, program);
}

void RunOptionsOf(CLI::App& command, Arguments& arguments)
{
    ImageFile(command, arguments, "TI-TXT or Intel HEX image, all of it in RAM (021A-0BFF)");
    command.add_option("--start", arguments.startAddress, "address to start at (hexadecimal)")
        ->transform(Address())
        ->each([&arguments](const std::string& /*address*/) { arguments.startGiven = true; });
    AddFrameSizeOption(command, arguments);
    AddPasswordOptions(command, arguments);
    command.footer("The program starts at the image's start record (Intel HEX) where it has one, else at --start, "
                   "else at the image's lowest address. RAM keeps nothing at power-off: the program is gone once "
                   "the target is switched off.");
}

int RunInRam(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    return RunRamProgram(options, {prepared.image.get(), prepared.unlock, prepared.ramStart->address,
                                   prepared.ramStart->origin, arguments.frameSize, prepared.patchRuns});
}

void VerifyOptions(CLI::App& command, Arguments& arguments)
{
    ImageFile(command, arguments, "TI-TXT or Intel HEX image");
    AddFrameSizeOption(command, arguments);
    AddPasswordOptions(command, arguments);
    command.footer(WrongPasswordWarning);
}

int Verify(const RunOptions& options, const Arguments& arguments, const Prepared& prepared)
{
    // Unless told otherwise, the image's own vectors are the password of a target that holds it.
    const Password own = prepared.givenPassword.value_or(prepared.image->memory.VectorPassword());
    return RunVerify(options, *prepared.image, own, arguments.frameSize);
}

void PartsOptions(CLI::App& command, Arguments& arguments)
{
    command.add_option("name", arguments.partFilter, "only the parts whose name starts with this (F14, FG46)");
}

int Parts(const RunOptions& options, const Arguments& arguments, const Prepared& /*prepared*/)
{
    return RunParts(options, arguments.partFilter);
}

const std::array<Command, 17> Table{{
    {"identify",
     "Reset the adapter and show its version and serial number; with --family 5xx, frxx or auto through direct "
     "wiring, the loader's family, version and device ID.",
     AdapterOnly | LoaderIdentify, IdentifyOptions, Identify},
    {"power", "Switch the target's supply on or off.", AdapterOnly, PowerOptions, Power},
    {"start-bootloader", "Power-cycle the target and start its bootstrap loader.", 0, StartBootloaderOptions,
     StartBootloader},
    {"reset", "Reset the target so that it runs its own program (left running).", 0, NoOptions, Reset},
    {"signal", "Sample the target signal (1: CTS inactive, 0: CTS active).", AdapterOnly, NoOptions, Signal},
    {"info", "Unlock the bootstrap loader and show the processor type and version.", Unlocks, InfoOptions, Info},
    {"mass-erase", "Erase all flash, information memory included.", 0, NoOptions, MassErase},
    {"erase-segment", "Erase the flash segment holding ADDRESS.", Unlocks, EraseSegmentOptions, EraseSegment},
    {"read-memory", "Show SIZE bytes of target memory at ADDRESS as a hex dump.", AddressRange | Unlocks,
     ReadMemoryOptions, ReadMemory},
    {"write-bytes", "Write hex BYTES at ADDRESS and read them back.", HexBytes | Unlocks, WriteBytesOptions,
     WriteBytes},
    {"load-pc", "Make the bootstrap loader continue at ADDRESS (the target runs on).", Unlocks, LoadPcOptions, LoadPc},
    {"write", "Write an image file into the unlocked target (without erasing).", ReadsImage | KeptImage | Unlocks,
     WriteOptions, Write},
    {"read", "Read SIZE bytes at ADDRESS into a new image FILE.", CreatesFile | AddressRange | Unlocks, ReadOptions,
     Read},
    {"program",
     "Production sequence: power cycle, mass erase (or --erase main or image), unlock, write with verify, power "
     "off (with direct wiring: reset into the new program).",
     SeveralBoards | ReadsImage | KeptImage, ProgramOptions, Program},
    {"run",
     "Load a program into RAM and start it, in one session: entry, unlock, write with verify, load PC; the "
     "target is left powered and running it.",
     ReadsImage | RamProgram, RunOptionsOf, RunInRam},
    {"verify", "Compare the target with an image file, unlocked with its own password.",
     SeveralBoards | ReadsImage | Unlocks, VerifyOptions, Verify},
    {"parts",
     "List the parts whose memory maps images are checked against: chip ID, RAM, information memory, main flash.",
     NoBoard, PartsOptions, Parts},
}};

}  // namespace

imagecheck::PartUse ImageUse(const Command& command)
{
    return command.Needs(KeptImage) || command.Needs(RamProgram) ? imagecheck::PartUse::Write
                                                                 : imagecheck::PartUse::Compare;
}

std::span<const Command> Commands()
{
    return Table;
}

const Command& FindCommand(const std::string& name)
{
    return *std::find_if(Table.begin(), Table.end(), [&](const Command& command) { return command.name == name; });
}

}  // namespace vantor::cli
