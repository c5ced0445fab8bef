// vantor-sim: the bootloader adapter model with a simulated MSP430 behind it, or the MSP430 wired
// straight to the host's port (--direct), served on a pseudo-terminal or as a network serial port
// (RFC 2217). Prints the device path or port name as its
// first line on stdout so that scripts can open it, then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "vantor_sim/adapter.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/loader_options.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/pty_server.h"
#include "vantor_sim/rfc2217_server.h"

namespace {

using namespace vantor::sim;

// "2.3" into major 2, minor 3; each part 0 to 255.
bool ParseVersion(const std::string& text, AdapterIdentity& identity)
{
    unsigned major = 0;
    unsigned minor = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%u.%u%c", &major, &minor, &rest) != 2 || major > 255 || minor > 255)
        return false;
    identity.versionMajor = static_cast<uint8_t>(major);
    identity.versionMinor = static_cast<uint8_t>(minor);
    return true;
}

std::string ReadFaultNames()
{
    std::string names;
    for (const ReadFault fault : AllReadFaults()) {
        if (fault == ReadFault::None)
            continue;
        if (!names.empty())
            names += '|';
        names += ReadFaultName(fault);
    }
    return names;
}

// A whole number from 1 (or from 0 with zeroAllowed) in decimal.
bool ParseCount(const std::string& text, uint64_t& value, bool zeroAllowed = false)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
        return false;
    value = std::stoull(text);
    return zeroAllowed || value > 0;
}

// "A5" or "0xA5".
bool ParseHexByte(std::string text, uint8_t& value)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.erase(0, 2);
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = static_cast<uint8_t>(std::stoul(text, nullptr, 16));
    return true;
}

// "FIRST[:SECOND]": the parts either side of the first colon.
std::pair<std::string, std::string> SplitAtColon(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return {text, {}};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

// "N[:XX]": the n-th frame or sync, and the byte to answer with.
std::string ParseNthByte(const std::string& text, uint64_t& n, uint8_t& byte)
{
    const auto [count, value] = SplitAtColon(text);
    if (!ParseCount(count, n))
        return "expected N[:XX] with N from 1, got '" + text + "'";
    if (!value.empty() && !ParseHexByte(value, byte))
        return "expected a hexadecimal byte after ':', got '" + value + "'";
    return {};
}

struct BinaryLoad {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    std::string path;
};

// "ADDR:FILE" with ADDR in hexadecimal: the file's bytes at that address.
std::string ReadBinaryLoad(const std::string& text, BinaryLoad& load)
{
    auto [address, path] = SplitAtColon(text);
    if (address.starts_with("0x") || address.starts_with("0X"))
        address.erase(0, 2);
    // Five digits: the MSP430X parts have memory up to 0x1FFFF.
    if (address.empty() || address.size() > 5 ||
        address.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || path.empty())
        return "expected ADDR:FILE with a hexadecimal address up to FFFFF, got '" + text + "'";
    load.address = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    load.path = path;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot open '" + path + "'";
    load.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (load.address + load.bytes.size() > 0x100000)
        return "'" + path + "' (" + std::to_string(load.bytes.size()) + " bytes) does not fit below 0x100000 from " +
               address;
    return {};
}

bool WriteDump(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

void ListDevices()
{
    for (const Msp430Profile& profile : Msp430Profiles()) {
        std::printf("%-10s type %02X %02X %02X, loader %X.%02X  %s%s\n", profile.name.c_str(), profile.typeBytes[0],
                    profile.typeBytes[1], profile.typeBytes[2], profile.versionMajor, profile.versionMinor,
                    profile.description.c_str(), &profile == &DefaultMsp430Profile() ? " (default)" : "");
    }
    for (const Bsl5Profile& profile : Bsl5Profiles()) {
        std::printf("%-10s ID %04X, %s loader %02X %02X %02X %02X  %s\n", profile.name.c_str(), profile.deviceId,
                    std::string(FamilyName(profile.family)).c_str(), profile.version[0], profile.version[1],
                    profile.version[2], profile.version[3], profile.description.c_str());
    }
}

std::string FaultNames()
{
    std::string names;
    for (const IdentificationFault fault : AllFaults()) {
        if (!names.empty())
            names += '|';
        names += FaultName(fault);
    }
    return names;
}

// Everything the command line says, as CLI11 fills it in.
struct Settings {
    std::string link;
    int rfc2217Port = -1;
    std::string listen = "127.0.0.1";
    double idleTimeout = 300;  // seconds
    bool fast = false;
    bool realTime = false;
    uint32_t baud = 9600;
    std::string version = "2.3";
    uint32_t serial = AdapterIdentity{}.serialNumber;
    std::string fault = "none";
    uint32_t answerDelay = 0;
    int targetSignal = 1;
    bool verbose = false;
    bool direct = false;
    bool startInLoader = false;
    std::string wiringConvention = "ti";
    bool invertReset = false;
    bool invertTest = false;
    bool swapLines = false;
    bool entryOnTck = false;
    std::string device = DefaultMsp430Profile().name;
    bool listDevices = false;
    bool lenient = false;
    std::string strict;
    std::string documented;
    std::string refuseFrame;
    std::string wrongSync;
    std::string readFault;
    bool silent = false;
    uint64_t silentFrom = 0;
    bool ignoreRateChange = false;
    std::string bslDelay;
    std::string refuseMessage;
    bool refuseRateChange = false;
    uint64_t erasePause = 0;
    std::vector<std::string> loads;
    std::string dumpPath;
};

void AddServingOptions(CLI::App& app, Settings& settings)
{
    auto* linkOption =
        app.add_option("--link", settings.link, "Also make a symbolic link to the device at PATH (removed on exit)")
            ->type_name("PATH");
    app.add_option("--rfc2217", settings.rfc2217Port,
                   "Serve as a network serial port (RFC 2217) on TCP PORT (0: any free one) instead of a\n"
                   "pseudo-terminal; prints rfc2217://ADDRESS:PORT. RTS, DTR, CTS and the line settings are\n"
                   "carried")
        ->type_name("PORT")
        ->check(CLI::Range(0, 65535))
        ->excludes(linkOption);
    app.add_option("--listen", settings.listen, "Address the RFC 2217 server listens on (default 127.0.0.1)")
        ->type_name("ADDRESS");
    app.add_option("--idle-timeout", settings.idleTimeout,
                   "Drop the RFC 2217 host when no byte (data or Telnet negotiation) has come from it for\n"
                   "SECONDS, at any time in the session, so that the next host can connect; fractions\n"
                   "allowed, 0 never drops (default 300)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, 1e6));
    auto* fast = app.add_flag("--fast", settings.fast, "No wire or processing delays (default)");
    auto* real = app.add_flag("--real-time", settings.realTime,
                              "Wire timing: each byte costs the start, data, parity and stop bits of the line\n"
                              "the host set (11 bit times for 8E1, 12 for 8E2) at its rate");
    fast->excludes(real);
    app.add_option("--baud", settings.baud, "Rate of the line until the host sets one (default 9600)")
        ->check(CLI::Range(1u, 4000000u));
    app.add_flag("-v,--verbose", settings.verbose, "Trace every byte, decoded, to stderr");
}

void AddWiringOptions(CLI::App& app, Settings& settings)
{
    auto* direct = app.add_flag("--direct", settings.direct,
                                "No adapter: the target is wired straight to the port and powered from the start;\n"
                                "every byte goes to it, DTR drives its reset line (RST/NMI) and RTS its TEST line,\n"
                                "as --wiring-convention says. Needs --rfc2217 or --start-in-loader");
    app.add_flag("--start-in-loader", settings.startInLoader,
                 "With --direct: the target comes up in its bootstrap loader (a pseudo-terminal has no\n"
                 "modem lines to start it with)")
        ->needs(direct);
    app.add_option("--wiring-convention", settings.wiringConvention,
                   "With --direct, what an asserted line does to its pin: ti (default), TI's RS-232\n"
                   "reference interface: DTR asserted leaves RST high, RTS asserted pulls TEST low; ttl, a\n"
                   "USB-to-TTL cable wired straight: either line asserted pulls its pin low")
        ->type_name(LineConventionNames())
        ->check([](const std::string& name) {
            return ParseLineConvention(name)
                       ? std::string()
                       : "unknown convention '" + name + "'; expected one of " + LineConventionNames();
        })
        ->needs(direct);
    app.add_flag("--invert-reset", settings.invertReset,
                 "With --direct: one more inverter between the reset pin and its line")
        ->needs(direct);
    app.add_flag("--invert-test", settings.invertTest, "With --direct: one more inverter between TEST and its line")
        ->needs(direct);
    app.add_flag("--swap-lines", settings.swapLines, "With --direct: RTS drives the reset pin and DTR the TEST pin")
        ->needs(direct);
    app.add_flag("--entry-on-tck", settings.entryOnTck,
                 "With --direct: a part with dedicated JTAG pins, whose entry pattern runs on TCK the other\n"
                 "way round (TCK falls twice while reset is low and is low when reset rises)")
        ->needs(direct);
    app.add_option("--version", settings.version, "Adapter version in the identification answer (default 2.3)")
        ->type_name("MAJOR.MINOR")
        ->excludes(direct);
    app.add_option("--serial", settings.serial, "Adapter serial number in the identification answer")
        ->type_name("N")
        ->excludes(direct);
    app.add_option("--fault", settings.fault, "Identification fault")
        ->type_name(FaultNames())
        ->check([](const std::string& name) {
            return ParseFault(name) ? std::string() : "unknown fault '" + name + "'; expected one of " + FaultNames();
        })
        ->excludes(direct);
    app.add_option("--answer-delay", settings.answerDelay, "Delay before the identification answer in ms (default 0)")
        ->type_name("MS")
        ->excludes(direct);
    app.add_option("--target-signal", settings.targetSignal, "Target signal sampled by V: 1 = CTS inactive, 0 = active")
        ->check(CLI::IsMember({0, 1}))
        ->excludes(direct);
}

void AddTargetOptions(CLI::App& app, Settings& settings)
{
    app.add_option("--device", settings.device, "Target profile (default " + settings.device + "; see --list-devices)")
        ->type_name(Msp430ProfileNames() + "|" + Bsl5ProfileNames())
        ->check([](const std::string& name) {
            return FindMsp430Profile(name) || FindBsl5Profile(name)
                       ? std::string()
                       : "unknown device '" + name + "'; expected one of " + Msp430ProfileNames() + "|" +
                             Bsl5ProfileNames();
        });
    app.add_flag("--list-devices", settings.listDevices, "List the target profiles and exit");
    app.add_flag("--lenient", settings.lenient,
                 "The kinder loader our library was first written against, in place of the loader as TI\n"
                 "documents it: every rule of --strict and every answer of --as-documented off (either\n"
                 "option after it turns the rules it names back on)");
    app.add_option("--strict", settings.strict,
                   "Rules a real loader keeps (all on unless --lenient), names separated by commas:\n"
                   "word-access (loaders from 1.30 reach 0x0100 and up in words: an odd start address\n"
                   "reaches the word below, an odd read length is refused), mass-erase (mass erase\n"
                   "repeated up to the data sheet's cumulative time), line (the loader's UART keeps 8E1 at\n"
                   "its own rate, whatever the host set), all")
        ->type_name("LIST")
        ->check([](const std::string& list) {
            LoaderOptions options;
            return ParseStrictness(list, options) ? std::string() : "expected names of " + StrictnessNames();
        });
    app.add_option("--as-documented", settings.documented,
                   "Answers as TI's loader documents give them (all on unless --lenient), names separated\n"
                   "by commas: wrong-password-ack (a wrong password is acknowledged), open-version (the\n"
                   "version command needs no password), all")
        ->type_name("LIST")
        ->check([](const std::string& list) {
            LoaderOptions options;
            return ParseDocumentedAnswers(list, options) ? std::string()
                                                         : "expected names of " + DocumentedAnswerNames();
        });
    app.add_option("--load-bin", settings.loads,
                   "Put the bytes of FILE into the target's memory at hexadecimal ADDR first")
        ->type_name("ADDR:FILE");
    app.add_option("--dump", settings.dumpPath,
                   "Write the target's address space to FILE on exit (64 KiB; up to 0x1FFFF on the F2619 and\n"
                   "FG4619)")
        ->type_name("FILE");
}

void AddFaultOptions(CLI::App& app, Settings& settings)
{
    app.add_option("--refuse-frame", settings.refuseFrame,
                   "Answer the n-th frame with byte XX (default A0) instead of doing it; on a packet loader\n"
                   "the n-th packet, XX (default 55) in place of its acknowledge")
        ->type_name("N[:XX]");
    app.add_option("--refuse-message", settings.refuseMessage,
                   "Packet loaders: acknowledge the n-th packet, answer it with message XX (default 04) and\n"
                   "leave it undone")
        ->type_name("N[:XX]");
    app.add_flag("--refuse-rate-change", settings.refuseRateChange,
                 "Packet loaders: answer every change baud rate command 56 (unknown baud rate)");
    app.add_option("--erase-pause", settings.erasePause,
                   "Packet loaders: every erase (mass, segment, a wrong password's) keeps the part silent MS\n"
                   "ms before its answer, fast mode too (FRAM parts: in place of their 2000 ms pause)")
        ->type_name("MS")
        ->check(CLI::Range(uint64_t{1}, uint64_t{3'600'000}));
    app.add_option("--wrong-sync", settings.wrongSync, "Answer the n-th sync with byte XX (default FF) instead of 90")
        ->type_name("N[:XX]");
    app.add_option("--read-fault", settings.readFault,
                   "Alter the n-th read answer (default: every one); on a packet loader its data answers")
        ->type_name("{" + ReadFaultNames() + "}[:N]");
    auto* silentFlag = app.add_flag("--silent", settings.silent, "The target answers nothing at all");
    app.add_option("--silent-from", settings.silentFrom, "The target answers nothing from the n-th frame on")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->excludes(silentFlag);
    app.add_flag("--ignore-rate-change", settings.ignoreRateChange,
                 "Acknowledge the change baud rate command and stay at the old rate");
    app.add_option("--bsl-delay", settings.bslDelay,
                   "Delay the target's answers by MS ms (only the n-th frame's or packet's, if given)")
        ->type_name("MS[:N]");
}

// The faults the options ask for; empty problem when they parse.
std::string ParseFaults(const Settings& settings, BslFaults& faults)
{
    faults.silent = settings.silent;
    faults.silentFromFrame = settings.silentFrom;
    faults.ignoreRateChange = settings.ignoreRateChange;
    std::string problem;
    if (!settings.refuseFrame.empty() &&
        !(problem = ParseNthByte(settings.refuseFrame, faults.refuseFrame, faults.refuseByte)).empty())
        return "--refuse-frame: " + problem;
    if (!settings.wrongSync.empty() &&
        !(problem = ParseNthByte(settings.wrongSync, faults.wrongSync, faults.syncByte)).empty())
        return "--wrong-sync: " + problem;
    if (!settings.readFault.empty()) {
        const auto [name, at] = SplitAtColon(settings.readFault);
        const std::optional<ReadFault> parsed = ParseReadFault(name);
        if (!parsed || *parsed == ReadFault::None || (!at.empty() && !ParseCount(at, faults.readFaultAt)))
            return "--read-fault: expected {" + ReadFaultNames() + "}[:N] with N from 1, got '" + settings.readFault +
                   "'";
        faults.readFault = *parsed;
    }
    if (!settings.bslDelay.empty()) {
        const auto [ms, at] = SplitAtColon(settings.bslDelay);
        uint64_t delay = 0;
        if (!ParseCount(ms, delay) || delay > 3'600'000 || (!at.empty() && !ParseCount(at, faults.delayFrame)))
            return "--bsl-delay: expected MS[:N] with MS from 1 to 3600000 and N from 1, got '" + settings.bslDelay +
                   "'";
        faults.delay = std::chrono::milliseconds(delay);
    }
    if (!settings.refuseMessage.empty() &&
        !(problem = ParseNthByte(settings.refuseMessage, faults.refuseMessageAt, faults.refuseMessage)).empty())
        return "--refuse-message: " + problem;
    faults.refuseRateChange = settings.refuseRateChange;
    faults.erasePause = std::chrono::milliseconds(settings.erasePause);
    return {};
}

// The target the options describe, with its loads in place; empty problem when all went well.
std::string MakeTarget(const Settings& settings, std::unique_ptr<Target>& target)
{
    std::function<bool(uint32_t, std::span<const uint8_t>)> load;
    if (const Bsl5Profile* generation = FindBsl5Profile(settings.device)) {
        // The ROM loader's rule switches and its sync have no meaning for the packet loader, and
        // these parts have a TEST pin (TCK entry is for the older parts without one): refuse them
        // rather than serve a target that quietly ignores them.
        if (!settings.wrongSync.empty())
            return "--wrong-sync: the " + generation->name + " loader has no sync character";
        if (settings.entryOnTck)
            return "--entry-on-tck: the " + generation->name + " takes its entry sequence on its TEST pin";
        if (settings.lenient || !settings.strict.empty() || !settings.documented.empty())
            return "the " + generation->name + " loader takes no rule options (--lenient, --strict, --as-documented)";
        BslFaults faults;
        if (!settings.refuseFrame.empty() && settings.refuseFrame.find(':') == std::string::npos)
            faults.refuseByte = bsl5::UnknownError;
        if (std::string problem = ParseFaults(settings, faults); !problem.empty())
            return problem;
        auto made = std::make_unique<Bsl5Target>(*generation, faults);
        load = [t = made.get()](uint32_t address, std::span<const uint8_t> bytes) { return t->Load(address, bytes); };
        target = std::move(made);
    } else {
        if (!settings.refuseMessage.empty() || settings.refuseRateChange || settings.erasePause != 0)
            return "--refuse-message, --refuse-rate-change and --erase-pause are for the packet loaders (" +
                   Bsl5ProfileNames() + ")";
        BslFaults faults;
        if (std::string problem = ParseFaults(settings, faults); !problem.empty())
            return problem;
        Msp430Profile profile = *FindMsp430Profile(settings.device);
        if (settings.lenient)
            profile.options = LoaderOptions::Lenient();
        ParseStrictness(settings.strict, profile.options);
        ParseDocumentedAnswers(settings.documented, profile.options);
        auto made = std::make_unique<Msp430Target>(profile, faults);
        load = [t = made.get()](uint32_t address, std::span<const uint8_t> bytes) { return t->Load(address, bytes); };
        target = std::move(made);
    }
    for (const std::string& text : settings.loads) {
        BinaryLoad binary;
        if (std::string problem = ReadBinaryLoad(text, binary); !problem.empty())
            return "--load-bin: " + problem;
        if (!load(binary.address, binary.bytes))
            return "--load-bin: '" + binary.path + "' reaches memory that the " + std::string(target->Name()) +
                   " does not have";
    }
    return {};
}

// The adapter with the target behind it, or the target wired directly; empty problem when made.
std::string MakeDevice(const Settings& settings, std::unique_ptr<Target> target, std::unique_ptr<SerialDevice>& device)
{
    const WireTiming timing = settings.realTime ? WireTiming::RealTime(settings.baud) : WireTiming::Fast();
    if (settings.direct) {
        if (settings.rfc2217Port < 0 && !settings.startInLoader)
            return "--direct: a pseudo-terminal has no modem lines to start the loader with; add --start-in-loader "
                   "or serve with --rfc2217";
        DirectOptions options;
        options.timing = timing;
        options.startInLoader = settings.startInLoader;
        options.wiring.convention = *ParseLineConvention(settings.wiringConvention);
        options.wiring.invertReset = settings.invertReset;
        options.wiring.invertTest = settings.invertTest;
        options.wiring.swapLines = settings.swapLines;
        options.wiring.entryOnTck = settings.entryOnTck;
        device = std::make_unique<DirectWiring>(options, std::move(target));
        return {};
    }
    AdapterOptions options;
    if (!ParseVersion(settings.version, options.identity))
        return "--version: expected MAJOR.MINOR with parts 0 to 255, got '" + settings.version + "'";
    options.identity.serialNumber = settings.serial;
    options.fault = *ParseFault(settings.fault);
    options.answerDelay = std::chrono::milliseconds(settings.answerDelay);
    options.targetSignal = settings.targetSignal;
    options.timing = timing;
    device = std::make_unique<Adapter>(options, std::move(target));
    return {};
}

bool WriteTargetDump(SerialDevice& device, const std::string& path)
{
    std::vector<uint8_t> memory;
    device.WithTarget([&](Target& t) {
        if (const auto* generation = dynamic_cast<const Bsl5Target*>(&t))
            memory = generation->Dump(0, generation->End());
        else if (const auto* target = dynamic_cast<const Msp430Target*>(&t))
            memory = target->Dump(0, target->Memory().End());
    });
    return WriteDump(path, memory);
}

// Serves the device until SIGINT or SIGTERM; the exit status.
int Serve(const Settings& settings, SerialDevice& device)
{
    // Blocked before the server's thread starts, so that it inherits the mask and the signals
    // reach sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PtyServer server(device);
    Rfc2217Server networkServer(device);
    networkServer.SetIdleTimeout(
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(settings.idleTimeout)));
    networkServer.SetLog([](const std::string& line) { std::cerr << "vantor-sim: " << line << std::endl; });
    if (settings.rfc2217Port >= 0) {
        if (!networkServer.Start(static_cast<uint16_t>(settings.rfc2217Port), settings.listen)) {
            std::cerr << "vantor-sim: " << networkServer.ErrorText() << '\n';
            return 1;
        }
        std::cout << networkServer.PortName() << std::endl;
    } else {
        if (!server.Start(settings.link)) {
            std::cerr << "vantor-sim: " << server.ErrorText() << '\n';
            return 1;
        }
        std::cout << server.DevicePath() << std::endl;
    }

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    networkServer.Stop();
    if (!settings.dumpPath.empty() && !WriteTargetDump(device, settings.dumpPath)) {
        std::cerr << "vantor-sim: cannot write '" << settings.dumpPath << "'\n";
        return 1;
    }
    return 0;
}

}  // namespace

static int Run(int argc, char** argv)
{
    CLI::App app{"Simulated bootloader adapter with an MSP430 and its bootstrap loader behind it (or, with\n"
                 "--direct, the MSP430 wired straight to the port), on a pseudo-terminal or (--rfc2217) a\n"
                 "network serial port. Prints the device path or port name on the first line of stdout and\n"
                 "serves until SIGINT or SIGTERM. Frames and syncs are counted from 1 over the run."};
    Settings settings;
    AddServingOptions(app, settings);
    AddWiringOptions(app, settings);
    AddTargetOptions(app, settings);
    AddFaultOptions(app, settings);
    CLI11_PARSE(app, argc, argv);

    if (settings.listDevices) {
        ListDevices();
        return 0;
    }
    std::unique_ptr<Target> target;
    std::unique_ptr<SerialDevice> device;
    std::string problem = MakeTarget(settings, target);
    if (problem.empty())
        problem = MakeDevice(settings, std::move(target), device);
    if (!problem.empty()) {
        std::cerr << problem << '\n';
        return 2;
    }
    if (settings.verbose)
        device->SetTrace([](const std::string& line) { std::cerr << line << '\n'; });
    return Serve(settings, *device);
}

// Nothing should throw this far; if something does (memory exhausted), say so rather than abort.
int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", "vantor-sim", e.what());
        return 1;
    }
}
