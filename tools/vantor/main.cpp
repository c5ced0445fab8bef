// vantor: programs MSP430 targets through the bootstrap loader, built on the library's exports.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <memory>
#include <optional>

#include "commands.h"
#include "interrupts.h"
#include "memory_areas.h"
#include "parallel.h"
#include "settings.h"
#include "standard_output.h"
#include "vantor.h"
#include "wiring_choice.h"

namespace {

using namespace vantor::cli;
namespace imagecheck = vantor::imagecheck;

// Where settings live and how a run is interrupted differ by system; the rest is the same text.
#ifdef _WIN32
#define VANTOR_CONFIG_TEXT "%APPDATA%\\vantor\\config (lines such as\n\"port = COM3\")"
#define VANTOR_INTERRUPT_TEXT "130/143\ninterrupted by Ctrl+C/Ctrl+Break"
#else
#define VANTOR_CONFIG_TEXT "~/.config/vantor/config (lines such as\n\"port = /dev/ttyUSB0\")"
#define VANTOR_INTERRUPT_TEXT "129/130/143\ninterrupted by SIGHUP/SIGINT/SIGTERM"
#endif

constexpr const char* Description =
    "vantor programs the flash of MSP430 microcontrollers through their ROM bootstrap loader and a\n"
    "bootloader adapter on a serial port.\n\n"
    "Port, baud rate, patch file and wiring come from the options, else from VANTOR_PORT, VANTOR_BAUD,\n"
    "VANTOR_PATCH and VANTOR_WIRING, else from " VANTOR_CONFIG_TEXT ".\n"
    "Addresses are hexadecimal (1000 or 0x1000); sizes are decimal unless written 0x....\n"
    "Image files (or - for standard input, with --format) are read once and checked strictly before\n"
    "the port is opened; a damaged image never reaches the board.\n"
    "Results and data go to stdout, status and progress to stderr.\n\n"
    "Exit codes: 0 success, 1 other failure, 2 usage, 3 port cannot be opened, 4 no (usable) answer\n"
    "from adapter or target, 5 refused by the target (e.g. wrong password), 6 verify mismatch, 7 bad\n"
    "image or patch file, or one the command cannot use (RAM bytes for program and write, bytes\n"
    "outside RAM for run), 8 done but not recorded (--log line or standard output lost), " VANTOR_INTERRUPT_TEXT
    " (stopped between frames, target powered off).";

constexpr const char* WrongPasswordWarning =
    "A wrong password is refused (exit 5). On F2xx and some F4xx parts (loaders 2.x) a wrong password erases the "
    "whole flash: a verify against the wrong image, or info with the wrong password, erases such a board.";

bool ParseNumber(const std::string& text, int base, uint32_t& value)
{
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        digits = digits.substr(2);
        base = 16;
    }
    if (digits.empty() || digits.size() > 8)
        return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(digits.c_str(), &end, base);
    if (*end != '\0')
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// CLI11 validators that read hexadecimal addresses and decimal-or-hex sizes.
CLI::Validator Address()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 16, value) || value > 0xFFFF)
                return std::string("expected a hexadecimal address from 0 to FFFF, got ") + text;
            text = std::to_string(value);
            return std::string();
        },
        "ADDRESS");
}

CLI::Validator Size()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 10, value) || value > 0x10000)
                return std::string("expected a byte count up to 65536, got ") + text;
            text = std::to_string(value);
            return std::string();
        },
        "SIZE");
}

CLI::Validator FrameSize()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 10, value) || !IsValidFrameSize(value))
                return "expected an even frame size from 2 to " + std::to_string(MaxFrameSize) + ", got " + text;
            text = std::to_string(value);
            return std::string();
        },
        "BYTES");
}

void AddFrameSizeOption(CLI::App* command, uint32_t& frameSize)
{
    command
        ->add_option("--frame-size", frameSize,
                     "data bytes a frame, even, up to " + std::to_string(MaxFrameSize) + " (default " +
                         std::to_string(DefaultFrameSize) + "; 128 for a target that needs smaller frames)")
        ->transform(FrameSize());
}

struct PasswordOptions {
    std::string hex;
    std::string file;
};

void AddPasswordOptions(CLI::App* command, PasswordOptions& password)
{
    command->add_option("--password", password.hex, "the 32 password bytes in hexadecimal (default: 32 x FF)");
    command->add_option("--password-file", password.file, "take the password from this image's vectors (FFE0-FFFF)");
}

// Runs that end before a port is opened: told on stderr and, with --json, as one object a board.
class EarlyEnd {
public:
    EarlyEnd(const RunOptions& run, const std::vector<std::string>& ports) : run_(run), ports_(ports) {}

    void SetCommand(std::string command) { command_ = std::move(command); }
    // From the moment the production log has been checked, refused files are recorded in it.
    void LogChecked() { logChecked_ = true; }

    int Usage(const std::string& text, bool toldAlready = false)
    {
        return ReportNotStarted(run_, ports_, {command_, "", ExitUsage, text, toldAlready, false});
    }

    int RefusedFile(const std::string& path, const std::string& error)
    {
        return ReportNotStarted(run_, ports_, {command_, path, ExitBadImage, error, false, logChecked_});
    }

    int LogProblem(const vantor::cli::LogProblem& problem)
    {
        const std::string text =
            problem.exitCode == ExitUsage ? problem.error : problem.error + "; no board was touched";
        return ReportNotStarted(run_, ports_, {command_, "", problem.exitCode, text, false, false});
    }

private:
    const RunOptions& run_;
    const std::vector<std::string>& ports_;
    std::string command_;
    bool logChecked_ = false;
};

// What can fail without touching a board is settled here, before any port is opened: the
// password, the image and the patch file. A refused file is reported like a failed board.
class Preparer {
public:
    Preparer(EarlyEnd& end, bool allowTruncated) : end_(end), allowTruncated_(allowTruncated) {}

    // Reads and checks an image file; on failure reports it (exit 7) and returns nothing.
    std::unique_ptr<LoadedImage> Image(const std::string& path, int fileType)
    {
        std::string error;
        auto image = LoadImage(path, fileType, allowTruncated_, error);
        if (image == nullptr) {
            exitCode_ = end_.RefusedFile(path, error);
            return nullptr;
        }
        for (const auto& warning : image->warnings)
            std::fprintf(stderr, "vantor: warning: %s\n", warning.c_str());
        return image;
    }

    std::optional<Password> GivenPassword(const PasswordOptions& options, const std::string& format)
    {
        if (!options.hex.empty() && !options.file.empty()) {
            exitCode_ = end_.Usage("give either --password or --password-file, not both");
            return std::nullopt;
        }
        if (!options.hex.empty()) {
            const auto bytes = ParsePassword(options.hex);
            if (!bytes)
                exitCode_ = end_.Usage("--password needs exactly 32 bytes in hexadecimal");
            return bytes;
        }
        if (options.file.empty())
            return std::nullopt;
        const int fileType = ChooseFileType(format, options.file);
        if (fileType == 0) {
            exitCode_ = end_.Usage("cannot tell the format of " + options.file + ": use --format txt or --format hex");
            return std::nullopt;
        }
        const auto image = Image(options.file, fileType);
        if (image == nullptr)
            return std::nullopt;
        return image->memory.VectorPassword();
    }

    // The library reads the patch file itself once the port is open; a bad one is refused first.
    // Returns where the patch lies in RAM.
    std::vector<MemoryImage::Run> CheckPatch(const std::string& path)
    {
        const auto patch = Image(path, VantorFileTiTxt);
        return patch == nullptr ? std::vector<MemoryImage::Run>{} : patch->memory.Runs();
    }

    // Bytes a board does not keep after power-off are not programmed: the run would report done
    // for what is gone at its end.
    void KeptByTheBoard(const LoadedImage& image)
    {
        const std::string refusal = imagecheck::NotKeptRefusal(image.memory);
        if (refusal.empty())
            return;
        const bool mixed = !imagecheck::FlashRunsOf(image.memory).empty();
        const std::string hint = imagecheck::VolatileBytesOf(image.memory).ram.empty() ? ""
                                 : mixed ? "; program the flash part alone, and load the RAM part with `vantor run`"
                                         : "; use `vantor run` to load and start a RAM program";
        exitCode_ = end_.RefusedFile(image.path, "image file " + DisplayName(image.path) + ": " + refusal + hint);
    }

    // A program for RAM, and the address it starts at.
    std::optional<imagecheck::StartChoice> RamProgram(const LoadedImage& image, std::optional<uint32_t> given)
    {
        const std::string name = "image file " + DisplayName(image.path) + ": ";
        if (const std::string refusal = imagecheck::RamProgramRefusal(image.memory); !refusal.empty()) {
            const bool flash = !imagecheck::FlashRunsOf(image.memory).empty();
            exitCode_ =
                end_.RefusedFile(image.path, name + refusal + (flash ? "; use `vantor program` for flash" : ""));
            return std::nullopt;
        }
        imagecheck::StartChoice start = imagecheck::ChooseRamStart(image.memory, image.startAddress, given, "--start");
        if (start.error.empty())
            return start;
        // A start address of the user's own is a usage error; one the file gives, a fault of the file.
        exitCode_ = given ? end_.Usage(name + start.error) : end_.RefusedFile(image.path, name + start.error);
        return std::nullopt;
    }

    // A file the read would create: refused now rather than after the whole read.
    void Output(const std::string& path)
    {
        if (const std::string error = CheckOutputFile(path); !error.empty())
            exitCode_ = end_.RefusedFile(path, "image file " + DisplayName(path) + ": " + error);
    }

    int ExitCode() const { return exitCode_; }

private:
    EarlyEnd& end_;
    bool allowTruncated_;
    int exitCode_ = ExitSuccess;
};

// Whether --json is among the arguments, for a command line that CLI11 could not parse.
bool JsonAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return false;
        if (argument == "--json")
            return true;
    }
    return false;
}

}  // namespace

static int Run(int argc, char** argv)
{
    CLI::App app{Description, "vantor"};
    // Options are --long and -s on every system: a path such as /c/firmware.txt (a Unix-style shell
    // on Windows) must stay a path, not become an option.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    app.fallthrough();
    app.set_version_flag("--version", std::string("vantor, library ") + GetVersion_VANTOR());
    app.get_formatter()->column_width(34);

    std::vector<std::string> ports;
    std::optional<std::string> baudText;
    std::optional<std::string> patch;
    std::string format;
    RunOptions run;
    app.add_option("-p,--port", ports,
                   "serial port: a path, COMn, a name under /dev, or rfc2217://host:port; repeat to program "
                   "several boards at once (program, verify)");
    app.add_option("-b,--baud", baudText,
                   "baud rate: 9600 (the default and, with the adapter, the only one); with direct wiring the rate "
                   "the loader is moved to after the unlock (9600, 19200 or 38400; default the fastest the part "
                   "allows)");
    app.add_option("--patch", patch,
                   "TI-TXT patch file for bootstrap loaders up to version 1.10 (\"\": none, whatever VANTOR_PATCH "
                   "or the config file say)");
    std::optional<std::string> wiringText;
    app.add_option("--wiring", wiringText,
                   "adapter (default), or direct: DTR drives RST/NMI and RTS drives TEST, as on TI's reference "
                   "interface; add ,ttl for a USB-to-TTL cable wired straight, and ,invert-reset ,invert-test "
                   ",swap-lines ,tck for other cables");
    app.add_option("-f,--format", format, "image format: txt (TI-TXT) or hex (Intel HEX); default: by extension");
    app.add_flag("-v,--verbose", run.verbose, "show the library's log texts and a hex trace of the wire on stderr");
    app.add_flag("-q,--quiet", run.quiet, "no status, progress or result lines; data, --json and errors still appear");
    bool allowTruncated = false;
    app.add_flag("--allow-truncated", allowTruncated,
                 "accept an image without its end record (:00000001FF or q), with a warning");
    app.add_flag("--json", run.json, "print the result as JSON on stdout");
    app.add_option("--log", run.logFile, "append one line per board to this production log");
    unsigned logWaitSeconds = static_cast<unsigned>(DefaultLogWait.count());
    app.add_option("--log-wait", logWaitSeconds,
                   "seconds to wait for a lock another process holds on the --log file (default " +
                       std::to_string(DefaultLogWait.count()) + ")")
        ->check(CLI::Range(0u, 3600u));

    auto* identify = app.add_subcommand("identify", "Reset the adapter and show its version and serial number.");
    auto* power = app.add_subcommand("power", "Switch the target's supply on or off.");
    std::string state;
    power->add_option("state", state, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
    auto* start = app.add_subcommand("start-bootloader", "Power-cycle the target and start its bootstrap loader.");
    bool noPowerCycle = false;
    start->add_flag("--no-power-cycle", noPowerCycle, "do not switch the supply off first");
    auto* reset = app.add_subcommand("reset", "Reset the target so that it runs its own program (left running).");
    auto* signal = app.add_subcommand("signal", "Sample the target signal (1: CTS inactive, 0: CTS active).");

    PasswordOptions password;
    auto* info = app.add_subcommand("info", "Unlock the bootstrap loader and show the processor type and version.");
    AddPasswordOptions(info, password);
    info->footer(WrongPasswordWarning);
    auto* massErase = app.add_subcommand("mass-erase", "Erase all flash, information memory included.");
    uint32_t address = 0;
    uint32_t size = 0;
    auto* eraseSegment = app.add_subcommand("erase-segment", "Erase the flash segment holding ADDRESS.");
    eraseSegment->add_option("address", address, "an address in the segment")->required()->transform(Address());
    AddPasswordOptions(eraseSegment, password);
    auto* readMemory = app.add_subcommand("read-memory", "Show SIZE bytes of target memory at ADDRESS as a hex dump.");
    readMemory->add_option("address", address, "start address")->required()->transform(Address());
    readMemory->add_option("size", size, "number of bytes")->required()->transform(Size());
    AddPasswordOptions(readMemory, password);
    auto* writeBytes = app.add_subcommand("write-bytes", "Write hex BYTES at ADDRESS and read them back.");
    std::vector<std::string> byteTexts;
    writeBytes->add_option("address", address, "start address")->required()->transform(Address());
    writeBytes->add_option("bytes", byteTexts, "bytes in hexadecimal, an even count (e.g. 3F 40 00 12)")->required();
    AddPasswordOptions(writeBytes, password);
    auto* loadPc = app.add_subcommand("load-pc", "Make the bootstrap loader continue at ADDRESS (the target runs on).");
    loadPc->add_option("address", address, "address to start at")->required()->transform(Address());
    AddPasswordOptions(loadPc, password);

    ImageArguments image;
    bool noVerify = false;
    std::string verifyMode = "auto";
    auto addVerifyOptions = [&](CLI::App* command) {
        auto* none = command->add_flag("--no-verify", noVerify, "do not verify the written frames");
        command
            ->add_option("--verify", verifyMode,
                         "auto (default): the loader's own check of every write where it makes one (loaders from "
                         "1.40), else each frame read back; readback: always read back")
            ->check(CLI::IsMember({"auto", "readback"}))
            ->excludes(none);
    };
    uint32_t frameSize = DefaultFrameSize;
    auto* write = app.add_subcommand("write", "Write an image file into the unlocked target (without erasing).");
    write->add_option("file", image.path, "TI-TXT or Intel HEX image")->required();
    addVerifyOptions(write);
    AddFrameSizeOption(write, frameSize);
    AddPasswordOptions(write, password);
    auto* read = app.add_subcommand("read", "Read SIZE bytes at ADDRESS into a new image FILE.");
    read->add_option("file", image.path, "image file to create")->required();
    read->add_option("address", address, "start address")->required()->transform(Address());
    read->add_option("size", size, "number of bytes")->required()->transform(Size());
    AddPasswordOptions(read, password);
    ProgramArguments program;
    auto* programCommand = app.add_subcommand(
        "program", "Production sequence: power cycle, mass erase, unlock, write with verify, power off (with direct "
                   "wiring: reset into the new program).");
    programCommand->add_option("file", image.path, "TI-TXT or Intel HEX image")->required();
    addVerifyOptions(programCommand);
    AddFrameSizeOption(programCommand, frameSize);
    programCommand->add_flag("--keep-info", program.keepInfo,
                             "keep the information memory (1000-10FF, calibration data) across the erase");
    AddPasswordOptions(programCommand, password);
    programCommand->footer("With --keep-info the old contents are read with the current password (--password or "
                           "--password-file; default 32 x FF) before the erase and written back, verified, after it; "
                           "until then a copy is kept on disk (beside the --log file, else in "
                           "$XDG_STATE_HOME/vantor), and named with the command to restore it where the board "
                           "no longer answers.");
    auto* runCommand = app.add_subcommand(
        "run", "Load a program into RAM and start it, in one session: entry, unlock, write with verify, load PC; the "
               "target is left powered and running it.");
    runCommand->add_option("file", image.path, "TI-TXT or Intel HEX image, all of it in RAM (021A-0BFF)")->required();
    uint32_t startAddress = 0;
    auto* startOption =
        runCommand->add_option("--start", startAddress, "address to start at (hexadecimal)")->transform(Address());
    AddFrameSizeOption(runCommand, frameSize);
    AddPasswordOptions(runCommand, password);
    runCommand->footer("The program starts at the image's start record (Intel HEX) where it has one, else at --start, "
                       "else at the image's lowest address. RAM keeps nothing at power-off: the program is gone once "
                       "the target is switched off.");
    auto* verify =
        app.add_subcommand("verify", "Compare the target with an image file, unlocked with its own password.");
    verify->add_option("file", image.path, "TI-TXT or Intel HEX image")->required();
    AddFrameSizeOption(verify, frameSize);
    AddPasswordOptions(verify, password);
    verify->footer(WrongPasswordWarning);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (app.exit(e) == 0)
            return ExitSuccess;  // --help, --version
        if (!JsonAsked(argc, argv))
            return ExitUsage;
        run.json = true;
        EarlyEnd end(run, ports);
        if (!app.get_subcommands().empty())
            end.SetCommand(app.get_subcommands().front()->get_name());
        return end.Usage(e.what(), true);
    }
    run.logWait = std::chrono::seconds(logWaitSeconds);
    EarlyEnd end(run, ports);
    end.SetCommand(app.get_subcommands().front()->get_name());

    const auto config = ReadConfigFile(ConfigFilePath());
    if (ports.empty()) {
        if (auto port = ResolveSetting(std::nullopt, "VANTOR_PORT", config, "port"))
            ports.push_back(*port);
        else
            return end.Usage("no port given: use --port, VANTOR_PORT or the config file");
    }
    // An empty name would reach the system as a folder (/dev/) or as nothing at all.
    if (std::find(ports.begin(), ports.end(), std::string()) != ports.end())
        return end.Usage("--port: the port name is empty");
    if (auto baud = ResolveSetting(baudText, "VANTOR_BAUD", config, "baud")) {
        uint32_t value = 0;
        if (!ParseNumber(*baud, 10, value) || value == 0 || value > 4000000)
            return end.Usage("bad baud rate " + (baud->empty() ? std::string("\"\" (empty)") : *baud));
        run.baud = static_cast<int>(value);
        run.baudGiven = true;
    }
    run.patch = ResolveSetting(patch, "VANTOR_PATCH", config, "patch").value_or("");
    if (auto wiring = ResolveSetting(wiringText, "VANTOR_WIRING", config, "wiring")) {
        std::string error;
        const auto choice = ParseWiring(*wiring, error);
        if (!choice)
            return end.Usage(error);
        run.wiring = *choice;
    }
    if (run.wiring.Direct() && run.baudGiven && run.baud != 9600 && run.baud != 19200 && run.baud != 38400)
        return end.Usage("with direct wiring the bootstrap loader runs at 9600, 19200 or 38400 baud, not " +
                         std::to_string(run.baud));
    if (!run.wiring.Direct() && run.baudGiven && run.baud != 9600) {
        // A rate from the environment or the config file may be a surprise: say where it came from.
        const char* environment = std::getenv("VANTOR_BAUD");
        const std::string source = baudText                                 ? "--baud"
                                   : environment != nullptr && *environment ? "VANTOR_BAUD"
                                                                            : "baud in " + ConfigFilePath();
        return end.Usage("the bootloader adapter carries the bootstrap loader at 9600 baud only, not " +
                         std::to_string(run.baud) + " (" + source + "; other rates are for --wiring direct)");
    }
    if (run.wiring.Direct() && (*identify || *power || *signal))
        return end.Usage(app.get_subcommands().front()->get_name() +
                         " needs the bootloader adapter; direct wiring has none (no identification, supply switch "
                         "or target signal)");

    const bool multiBoard = *programCommand || *verify;
    if (ports.size() > 1 && !multiBoard)
        return end.Usage("several ports are for program and verify only");

    if (!image.path.empty()) {
        image.fileType = ChooseFileType(format, image.path);
        if (image.fileType == 0)
            return end.Usage("cannot tell the format of " + image.path + ": use --format txt or --format hex");
    }
    std::vector<uint8_t> bytes;
    if (*writeBytes) {
        std::string all;
        for (const auto& text : byteTexts)
            all += text + " ";
        const auto parsed = ParseHexBytes(all);
        if (!parsed || parsed->empty() || parsed->size() % 2 != 0 || parsed->size() > 250)
            return end.Usage("write-bytes needs an even number of bytes in hexadecimal, at most 250");
        if (address % 2 != 0)
            return end.Usage("write-bytes needs an even address: the bootloader writes whole words");
        if (address + parsed->size() > 0x10000)
            return end.Usage("write-bytes: the bytes run past FFFF");
        bytes = *parsed;
    }
    if ((*readMemory || *read) && address + size > 0x10000)
        return end.Usage("the range runs past FFFF");

    if (password.file == "-" && image.path == "-" && (*programCommand || *write || *verify || *runCommand))
        return end.Usage("--password-file - and the image - both want standard input, which can be read only once: "
                         "give one of them as a file");
#ifdef _WIN32
    // Each board's process runs this program again and reads its files itself; standard input
    // has been read by then.
    if (ports.size() > 1 && (image.path == "-" || password.file == "-"))
        return end.Usage("standard input can feed one board only: with several ports, give the image and the "
                         "password as files");
#endif

    // Everything that can be refused without harm is refused before a port is opened: the log
    // first, so that a refused file below is recorded in it.
    if (!run.logFile.empty()) {
        if (const LogProblem problem = CheckProductionLog(run.logFile, run.logWait))
            return end.LogProblem(problem);
        end.LogChecked();
    }
    Preparer prepare(end, allowTruncated);
    std::vector<MemoryImage::Run> patchRuns;
    if (!run.patch.empty())
        patchRuns = prepare.CheckPatch(run.patch);
    const std::optional<Password> givenPassword =
        prepare.ExitCode() == ExitSuccess ? prepare.GivenPassword(password, format) : std::nullopt;
    std::unique_ptr<LoadedImage> loaded;
    if (prepare.ExitCode() == ExitSuccess && (*programCommand || *write || *verify || *runCommand))
        loaded = prepare.Image(image.path, image.fileType);
    // write too: its session ends with the supply off, and no later session can count on finding
    // RAM bytes (through the adapter it starts with a power cycle; with direct wiring the entry
    // resets the target into a loader that keeps its stack in RAM), so "Image written" would
    // describe what the board no longer holds. run loads and starts them in one session.
    if (loaded != nullptr && (*programCommand || *write))
        prepare.KeptByTheBoard(*loaded);
    std::optional<imagecheck::StartChoice> ramStart;
    if (loaded != nullptr && *runCommand && prepare.ExitCode() == ExitSuccess)
        ramStart = prepare.RamProgram(*loaded, startOption->count() > 0 ? std::optional(startAddress) : std::nullopt);
    if (prepare.ExitCode() == ExitSuccess && *read)
        prepare.Output(image.path);
    if (prepare.ExitCode() != ExitSuccess)
        return prepare.ExitCode();
    const Password unlock = givenPassword.value_or(ErasedPassword());
    const Verification verification = noVerify                   ? Verification::None
                                      : verifyMode == "readback" ? Verification::Readback
                                                                 : Verification::Auto;
    // From here on a board may be touched: an interrupt ends the job between two frames, with
    // the target powered off and the run recorded.
    CatchInterrupts();

    auto forPort = [&](const std::string& port) {
        RunOptions options = run;
        options.port = port;
        return options;
    };
    const RunOptions single = forPort(ports.front());

    if (*identify)
        return RunIdentify(single);
    if (*power)
        return RunPower(single, state == "on");
    if (*start)
        return RunStartBootloader(single, !noPowerCycle);
    if (*reset)
        return RunReset(single);
    if (*signal)
        return RunSignal(single);
    if (*info)
        return RunInfo(single, unlock);
    if (*massErase)
        return RunMassErase(single);
    if (*eraseSegment)
        return RunSegmentErase(single, unlock, address);
    if (*readMemory)
        return RunReadMemory(single, unlock, address, size);
    if (*writeBytes)
        return RunWriteBytes(single, unlock, address, bytes);
    if (*loadPc)
        return RunLoadPC(single, unlock, address);
    if (*write)
        return RunWriteFile(single, unlock, *loaded, verification, frameSize);
    if (*read)
        return RunReadFile(single, unlock, image, address, size);
    if (*runCommand)
        return RunRamProgram(single, {loaded.get(), unlock, ramStart->address, ramStart->origin, frameSize, patchRuns});

    std::function<int(const std::string&)> job;
    if (*programCommand) {
        program.image = loaded.get();
        program.verify = verification;
        program.frameSize = frameSize;
        program.currentPassword = unlock;
        job = [&](const std::string& port) { return RunProgram(forPort(port), program); };
    } else {
        // Unless told otherwise, the image's own vectors are the password of a target that holds it.
        const Password own = givenPassword.value_or(loaded->memory.VectorPassword());
        job = [&, own](const std::string& port) { return RunVerify(forPort(port), *loaded, own, frameSize); };
    }
    if (ports.size() == 1)
        return job(ports.front());
    return RunOnEachPort(ports, *programCommand ? "program" : "verify", run.json, job);
}

// Nothing should throw this far; if something does (memory exhausted), say so rather than abort.
int main(int argc, char** argv)
{
    try {
        IgnoreOutputSignals();
        GuardStandardDescriptors();
        return CheckStandardOutput(Run(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", "vantor", e.what());
        return 1;
    }
}
