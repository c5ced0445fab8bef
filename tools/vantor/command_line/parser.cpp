#include "command_line/parser.h"

#include <string_view>

#include "board/exit_codes.h"
#include "command_line/command_table.h"
#include "command_line/early_end.h"
#include "vantor.h"

namespace vantor::cli {

namespace {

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
    "Port, baud rate, patch file, wiring, loader family and part come from the options, else from\n"
    "VANTOR_PORT, VANTOR_BAUD, VANTOR_PATCH, VANTOR_WIRING, VANTOR_FAMILY and VANTOR_PART, else "
    "from\n" VANTOR_CONFIG_TEXT ".\n"
    "Addresses are hexadecimal (1000 or 0x1000); sizes are decimal unless written 0x....\n"
    "Image files (or - for standard input, with --format) are read once and checked strictly before\n"
    "the port is opened; a damaged image never reaches the board.\n"
    "Results and data go to stdout, status and progress to stderr.\n\n"
    "Exit codes: 0 success, 1 other failure, 2 usage, 3 port cannot be opened, 4 no (usable) answer\n"
    "from adapter or target, 5 refused by the target (e.g. wrong password), 6 verify mismatch, 7 bad\n"
    "image or patch file, or one the command cannot use (RAM bytes for program and write, bytes\n"
    "outside RAM for run, bytes where the part has no memory, a board that is not the --part),\n"
    "8 done but not recorded (--log line or standard output lost), " VANTOR_INTERRUPT_TEXT
    " (stopped between frames, target powered off).";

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

CommandLine::CommandLine() : app_(Description, "vantor")
{
    // Options are --long and -s on every system: a path such as /c/firmware.txt (a Unix-style shell
    // on Windows) must stay a path, not become an option.
    app_.allow_windows_style_options(false);
    app_.require_subcommand(1);
    app_.fallthrough();
    app_.set_version_flag("--version", std::string("vantor, library ") + GetVersion_VANTOR());
    app_.get_formatter()->column_width(34);
    AddSharedOptions();
    for (const Command& command : Commands())
        command.define(*app_.add_subcommand(command.name, command.summary), arguments_);
}

void CommandLine::AddSharedOptions()
{
    Arguments& a = arguments_;
    RunOptions& run = a.run;
    app_.add_option("-p,--port", a.ports,
                    "serial port: a path, COMn, a name under /dev, or rfc2217://host:port; repeat to program "
                    "several boards at once (program, verify)");
    app_.add_option("-b,--baud", a.baudText,
                    "baud rate: 9600 (the default and, with the adapter, the only one); with direct wiring the rate "
                    "the loader is moved to after the unlock (9600, 19200 or 38400; on the 5xx and frxx loaders also "
                    "57600 and 115200; default the fastest the part allows)");
    app_.add_option("--patch", a.patch,
                    "TI-TXT patch file for bootstrap loaders up to version 1.10 (\"\": none, whatever VANTOR_PATCH "
                    "or the config file say)");
    app_.add_option("--wiring", a.wiringText,
                    "adapter (default), or direct: DTR drives RST/NMI and RTS drives TEST, as on TI's reference "
                    "interface; add ,ttl for a USB-to-TTL cable wired straight, and ,invert-reset ,invert-test "
                    ",swap-lines ,tck for other cables");
    app_.add_option("--family", a.familyText,
                    "the bootstrap loader the port leads to: rom (default: F1xx, F2xx, F4xx), 5xx (F5xx, F6xx), "
                    "frxx (FR2xx, FR4xx, FR5xx, FR6xx) or auto (told from the loader's first answers); 5xx and "
                    "frxx need --wiring direct");
    app_.add_option("--part", a.partText,
                    "the part the image is for (F149, F2274, FG4619; `vantor parts` lists them): the image is "
                    "checked against its memory before the port is opened, and the board must report its chip ID "
                    "(\"\": none, whatever VANTOR_PART or the config file say)");
    app_.add_option("-f,--format", a.format,
                    "image format: txt (TI-TXT), hex (Intel HEX), srec (S-record), elf, or bin (raw, with --base); "
                    "default: told by the file's content, checked against its extension (read: txt or hex, by "
                    "extension)");
    app_.add_option("--base", a.base, "with --format bin: the address of the file's first byte (hexadecimal)")
        ->transform(Address());
    app_.add_flag("-v,--verbose", run.verbose, "show the library's log texts and a hex trace of the wire on stderr");
    app_.add_flag("-q,--quiet", run.quiet, "no status, progress or result lines; data, --json and errors still appear");
    app_.add_flag("--allow-truncated", a.allowTruncated,
                  "accept an image without its end record (:00000001FF or q), with a warning");
    app_.add_flag("--high-memory", a.highMemory,
                  "the image or the range read may lie above FFFF, up to 1FFFF: for the F261x, FG461x and F47xx, "
                  "whose bootloader (2.12 on) reaches their flash there; the board's loader is checked before "
                  "anything is written (implied by --part naming such a part)");
    app_.add_flag("--json", run.json, "print the result as JSON on stdout");
    app_.add_option("--log", run.logFile, "append one line per board to this production log");
    app_.add_option("--log-wait", a.logWaitSeconds,
                    "seconds to wait for a lock another process holds on the --log file (default " +
                        std::to_string(DefaultLogWait.count()) + ")")
        ->check(CLI::Range(0u, 3600u));
}

std::optional<int> CommandLine::Parse(int argc, char** argv)
{
    try {
        app_.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (app_.exit(e) == 0)
            return ExitSuccess;  // --help, --version
        if (!JsonAsked(argc, argv))
            return ExitUsage;
        arguments_.run.json = true;
        EarlyEnd end(arguments_.run, arguments_.ports);
        if (!app_.get_subcommands().empty())
            end.SetCommand(app_.get_subcommands().front()->get_name());
        return end.Usage(e.what(), true);
    }
    arguments_.run.logWait = std::chrono::seconds(arguments_.logWaitSeconds);
    arguments_.command = app_.get_subcommands().front()->get_name();
    return std::nullopt;
}

}  // namespace vantor::cli
