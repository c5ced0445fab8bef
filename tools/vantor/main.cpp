// vantor: programs MSP430 targets through the bootstrap loader, built on the library's exports.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "commands.h"
#include "parallel.h"
#include "settings.h"
#include "vantor.h"

namespace {

using namespace vantor::cli;

constexpr const char* Description =
    "vantor programs the flash of MSP430 microcontrollers through their ROM bootstrap loader and a\n"
    "bootloader adapter on a serial port.\n\n"
    "Port, baud rate and patch file come from the options, else from VANTOR_PORT, VANTOR_BAUD and\n"
    "VANTOR_PATCH, else from ~/.config/vantor/config (lines such as \"port = /dev/ttyUSB0\").\n"
    "Addresses are hexadecimal (1000 or 0x1000); sizes are decimal unless written 0x....\n\n"
    "Exit codes: 0 success, 1 other failure, 2 usage, 3 port cannot be opened, 4 no answer from\n"
    "adapter or target, 5 refused by the target (e.g. wrong password), 6 verify mismatch, 7 bad image\n"
    "file.";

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

struct PasswordOptions {
    std::string hex;
    std::string file;
    std::string format;
};

void AddPasswordOptions(CLI::App* command, PasswordOptions& password)
{
    command->add_option("--password", password.hex, "the 32 password bytes in hexadecimal (default: 32 x FF)");
    command->add_option("--password-file", password.file, "take the password from this image's vectors (FFE0-FFFF)");
}

int Usage(const std::string& text)
{
    std::fprintf(stderr, "vantor: %s\n", text.c_str());
    return ExitUsage;
}

// The unlocking the password options ask for; nothing on a usage error (already reported).
std::optional<Unlocking> ResolveUnlocking(const PasswordOptions& password, const std::string& format)
{
    Unlocking unlocking;
    if (!password.hex.empty() && !password.file.empty()) {
        Usage("give either --password or --password-file, not both");
        return std::nullopt;
    }
    if (!password.hex.empty()) {
        const auto bytes = ParsePassword(password.hex);
        if (!bytes) {
            Usage("--password needs exactly 32 bytes in hexadecimal");
            return std::nullopt;
        }
        unlocking.bytes = *bytes;
    } else if (!password.file.empty()) {
        unlocking.fromFile = true;
        unlocking.file = password.file;
        unlocking.fileType = ChooseFileType(format, password.file);
        if (unlocking.fileType == 0) {
            Usage("cannot tell the format of " + password.file + ": use --format txt or --format hex");
            return std::nullopt;
        }
    }
    return unlocking;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{Description, "vantor"};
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
    app.add_option("-b,--baud", baudText, "baud rate (default 9600)");
    app.add_option("--patch", patch, "TI-TXT patch file for bootstrap loaders up to version 1.10");
    app.add_option("-f,--format", format, "image format: txt (TI-TXT) or hex (Intel HEX); default: by extension");
    app.add_flag("-v,--verbose", run.verbose, "show the library's log texts and a hex trace of the wire on stderr");
    app.add_flag("--json", run.json, "print the result as JSON on stdout (human output goes to stderr)");
    app.add_option("--log", run.logFile, "append one line per board to this production log");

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
    auto* write = app.add_subcommand("write", "Write an image file into the unlocked target (without erasing).");
    write->add_option("file", image.path, "TI-TXT or Intel HEX image")->required();
    write->add_flag("--no-verify", noVerify, "do not read every frame back");
    AddPasswordOptions(write, password);
    auto* read = app.add_subcommand("read", "Read SIZE bytes at ADDRESS into a new image FILE.");
    read->add_option("file", image.path, "image file to create")->required();
    read->add_option("address", address, "start address")->required()->transform(Address());
    read->add_option("size", size, "number of bytes")->required()->transform(Size());
    AddPasswordOptions(read, password);
    ProgramArguments program;
    auto* programCommand = app.add_subcommand(
        "program", "Production sequence: power cycle, mass erase, unlock, write with verify, power off.");
    programCommand->add_option("file", image.path, "TI-TXT or Intel HEX image")->required();
    programCommand->add_flag("--no-verify", noVerify, "do not read every frame back");
    programCommand->add_flag("--keep-info", program.keepInfo,
                             "keep the information memory (1000-10FF, calibration data) across the erase");
    AddPasswordOptions(programCommand, password);
    programCommand->footer("With --keep-info the old contents are read with the current password (--password or "
                           "--password-file; default 32 x FF) before the erase and written back, verified, after it.");
    auto* verify = app.add_subcommand("verify", "Compare the target with an image file, unlocked with its own password.");
    verify->add_option("file", image.path, "TI-TXT or Intel HEX image")->required();
    AddPasswordOptions(verify, password);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? ExitSuccess : ExitUsage;
    }

    const auto config = ReadConfigFile(ConfigFilePath());
    if (ports.empty()) {
        if (auto port = ResolveSetting(std::nullopt, "VANTOR_PORT", config, "port"))
            ports.push_back(*port);
        else
            return Usage("no port given: use --port, VANTOR_PORT or the config file");
    }
    if (auto baud = ResolveSetting(baudText, "VANTOR_BAUD", config, "baud")) {
        uint32_t value = 0;
        if (!ParseNumber(*baud, 10, value) || value == 0 || value > 4000000)
            return Usage("bad baud rate " + *baud);
        run.baud = static_cast<int>(value);
    }
    run.patch = ResolveSetting(patch, "VANTOR_PATCH", config, "patch").value_or("");

    const bool multiBoard = *programCommand || *verify;
    if (ports.size() > 1 && !multiBoard)
        return Usage("several ports are for program and verify only");

    if (!image.path.empty()) {
        image.fileType = ChooseFileType(format, image.path);
        if (image.fileType == 0)
            return Usage("cannot tell the format of " + image.path + ": use --format txt or --format hex");
    }
    const bool passwordGiven = !password.hex.empty() || !password.file.empty();
    const auto unlocking = ResolveUnlocking(password, format);
    if (!unlocking)
        return ExitUsage;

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
        return RunInfo(single, *unlocking);
    if (*massErase)
        return RunMassErase(single);
    if (*eraseSegment)
        return RunSegmentErase(single, *unlocking, address);
    if (*readMemory)
        return RunReadMemory(single, *unlocking, address, size);
    if (*writeBytes) {
        std::string all;
        for (const auto& text : byteTexts)
            all += text + " ";
        const auto bytes = ParseHexBytes(all);
        if (!bytes || bytes->empty())
            return Usage("write-bytes needs bytes in hexadecimal");
        return RunWriteBytes(single, *unlocking, address, *bytes);
    }
    if (*loadPc)
        return RunLoadPC(single, *unlocking, address);
    if (*write)
        return RunWriteFile(single, *unlocking, image, !noVerify);
    if (*read)
        return RunReadFile(single, *unlocking, image, address, size);

    std::function<int(const std::string&)> job;
    const std::optional<Unlocking> givenPassword = passwordGiven ? unlocking : std::nullopt;
    if (*programCommand) {
        program.image = image;
        program.verify = !noVerify;
        program.currentPassword = *unlocking;
        job = [&](const std::string& port) { return RunProgram(forPort(port), program); };
    } else {
        job = [&](const std::string& port) { return RunVerify(forPort(port), image, givenPassword); };
    }
    if (ports.size() == 1)
        return job(ports.front());
    return RunOnEachPort(ports, run.json, job);
}
