// vantor-sim: the bootloader adapter model, with a simulated MSP430 behind it, served on a
// pseudo-terminal or as a network serial port (RFC 2217). Prints the device path or port name as its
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
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
    std::string path;
};

// "ADDR:FILE" with ADDR in hexadecimal: the file's bytes at that address.
std::string ReadBinaryLoad(const std::string& text, BinaryLoad& load)
{
    auto [address, path] = SplitAtColon(text);
    if (address.starts_with("0x") || address.starts_with("0X"))
        address.erase(0, 2);
    if (address.empty() || address.size() > 4 ||
        address.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || path.empty())
        return "expected ADDR:FILE with a hexadecimal address up to FFFF, got '" + text + "'";
    load.address = static_cast<uint16_t>(std::stoul(address, nullptr, 16));
    load.path = path;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot open '" + path + "'";
    load.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (load.address + load.bytes.size() > 0x10000)
        return "'" + path + "' (" + std::to_string(load.bytes.size()) + " bytes) does not fit below 0x10000 from " +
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

}  // namespace

static int Run(int argc, char** argv)
{
    CLI::App app{"Simulated bootloader adapter with an MSP430 and its bootstrap loader behind it, on a\n"
                 "pseudo-terminal or (--rfc2217) a network serial port. Prints the device path or port name on the\n"
                 "first line of stdout and serves until SIGINT or SIGTERM. Frames and syncs are counted from 1\n"
                 "over the run."};
    std::string link;
    bool realTime = false;
    uint32_t baud = 9600;
    std::string version = "2.3";
    uint32_t serial = AdapterIdentity{}.serialNumber;
    std::string fault = "none";
    uint32_t answerDelay = 0;
    int targetSignal = 1;
    bool verbose = false;

    auto* linkOption =
        app.add_option("--link", link, "Also make a symbolic link to the device at PATH (removed on exit)")
            ->type_name("PATH");
    int rfc2217Port = -1;
    std::string listen = "127.0.0.1";
    app.add_option("--rfc2217", rfc2217Port,
                   "Serve as a network serial port (RFC 2217) on TCP PORT (0: any free one) instead of a\n"
                   "pseudo-terminal; prints rfc2217://ADDRESS:PORT. RTS and CTS are carried")
        ->type_name("PORT")
        ->check(CLI::Range(0, 65535))
        ->excludes(linkOption);
    app.add_option("--listen", listen, "Address the RFC 2217 server listens on (default 127.0.0.1)")
        ->type_name("ADDRESS");
    bool fastMode = false;
    auto* fast = app.add_flag("--fast", fastMode, "No wire or processing delays (default)");
    auto* real = app.add_flag("--real-time", realTime, "Wire timing: 11 bit times per byte at the baud rate");
    fast->excludes(real);
    app.add_option("--baud", baud, "Baud rate for wire timing (default 9600)")->check(CLI::Range(1u, 4000000u));
    app.add_option("--version", version, "Adapter version in the identification answer (default 2.3)")
        ->type_name("MAJOR.MINOR");
    app.add_option("--serial", serial, "Adapter serial number in the identification answer")->type_name("N");
    app.add_option("--fault", fault, "Identification fault")
        ->type_name(FaultNames())
        ->check([](const std::string& name) {
            return ParseFault(name) ? std::string() : "unknown fault '" + name + "'; expected one of " + FaultNames();
        });
    app.add_option("--answer-delay", answerDelay, "Delay before the identification answer in ms (default 0)")
        ->type_name("MS");
    app.add_option("--target-signal", targetSignal, "Target signal sampled by V: 1 = CTS inactive, 0 = active")
        ->check(CLI::IsMember({0, 1}));
    app.add_flag("-v,--verbose", verbose, "Trace every byte, decoded, to stderr");

    std::string device = DefaultMsp430Profile().name;
    bool listDevices = false;
    std::string refuseFrame;
    std::string wrongSync;
    std::string readFault;
    bool silent = false;
    uint64_t silentFrom = 0;
    std::string bslDelay;
    std::vector<std::string> loads;
    std::string dumpPath;
    app.add_option("--device", device, "Target profile (default " + device + "; see --list-devices)")
        ->type_name(Msp430ProfileNames())
        ->check([](const std::string& name) {
            return FindMsp430Profile(name) ? std::string()
                                           : "unknown device '" + name + "'; expected one of " + Msp430ProfileNames();
        });
    app.add_flag("--list-devices", listDevices, "List the target profiles and exit");
    app.add_option("--refuse-frame", refuseFrame, "Answer the n-th frame with byte XX (default A0) instead of doing it")
        ->type_name("N[:XX]");
    app.add_option("--wrong-sync", wrongSync, "Answer the n-th sync with byte XX (default FF) instead of 90")
        ->type_name("N[:XX]");
    app.add_option("--read-fault", readFault, "Alter the n-th read answer (default: every one)")
        ->type_name("{" + ReadFaultNames() + "}[:N]");
    auto* silentFlag = app.add_flag("--silent", silent, "The target answers nothing at all");
    app.add_option("--silent-from", silentFrom, "The target answers nothing from the n-th frame on")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->excludes(silentFlag);
    app.add_option("--bsl-delay", bslDelay, "Delay the target's answers by MS ms (only the n-th frame's, if given)")
        ->type_name("MS[:N]");
    app.add_option("--load-bin", loads, "Put the bytes of FILE into the target's memory at hexadecimal ADDR first")
        ->type_name("ADDR:FILE");
    app.add_option("--dump", dumpPath, "Write the target's 64 KiB address space to FILE on exit")->type_name("FILE");
    CLI11_PARSE(app, argc, argv);

    if (listDevices) {
        ListDevices();
        return 0;
    }
    BslFaults faults;
    faults.silent = silent;
    faults.silentFromFrame = silentFrom;
    std::string problem;
    if (!refuseFrame.empty() && !(problem = ParseNthByte(refuseFrame, faults.refuseFrame, faults.refuseByte)).empty()) {
        std::cerr << "--refuse-frame: " << problem << '\n';
        return 2;
    }
    if (!wrongSync.empty() && !(problem = ParseNthByte(wrongSync, faults.wrongSync, faults.syncByte)).empty()) {
        std::cerr << "--wrong-sync: " << problem << '\n';
        return 2;
    }
    if (!readFault.empty()) {
        const auto [name, at] = SplitAtColon(readFault);
        const std::optional<ReadFault> parsed = ParseReadFault(name);
        if (!parsed || *parsed == ReadFault::None || (!at.empty() && !ParseCount(at, faults.readFaultAt))) {
            std::cerr << "--read-fault: expected {" << ReadFaultNames() << "}[:N] with N from 1, got '" << readFault
                      << "'\n";
            return 2;
        }
        faults.readFault = *parsed;
    }
    if (!bslDelay.empty()) {
        const auto [ms, at] = SplitAtColon(bslDelay);
        uint64_t delay = 0;
        if (!ParseCount(ms, delay) || delay > 3'600'000 || (!at.empty() && !ParseCount(at, faults.delayFrame))) {
            std::cerr << "--bsl-delay: expected MS[:N] with MS from 1 to 3600000 and N from 1, got '" << bslDelay
                      << "'\n";
            return 2;
        }
        faults.delay = std::chrono::milliseconds(delay);
    }
    auto target = std::make_unique<Msp430Target>(*FindMsp430Profile(device), faults);
    for (const std::string& text : loads) {
        BinaryLoad load;
        if (!(problem = ReadBinaryLoad(text, load)).empty()) {
            std::cerr << "--load-bin: " << problem << '\n';
            return 2;
        }
        if (!target->Load(load.address, load.bytes)) {
            std::cerr << "--load-bin: '" << load.path << "' reaches memory that the " << target->Name()
                      << " does not have\n";
            return 2;
        }
    }

    AdapterOptions options;
    if (!ParseVersion(version, options.identity)) {
        std::cerr << "--version: expected MAJOR.MINOR with parts 0 to 255, got '" << version << "'\n";
        return 2;
    }
    options.identity.serialNumber = serial;
    options.fault = *ParseFault(fault);
    options.answerDelay = std::chrono::milliseconds(answerDelay);
    options.targetSignal = targetSignal;
    options.timing = realTime ? WireTiming::RealTime(baud) : WireTiming::Fast();

    Adapter adapter(options, std::move(target));
    if (verbose)
        adapter.SetTrace([](const std::string& line) { std::cerr << line << '\n'; });

    // Blocked before the server's thread starts, so that it inherits the mask and the signals
    // reach sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PtyServer server(adapter);
    Rfc2217Server networkServer(adapter);
    if (rfc2217Port >= 0) {
        if (!networkServer.Start(static_cast<uint16_t>(rfc2217Port), listen)) {
            std::cerr << "vantor-sim: " << networkServer.ErrorText() << '\n';
            return 1;
        }
        std::cout << networkServer.PortName() << std::endl;
    } else {
        if (!server.Start(link)) {
            std::cerr << "vantor-sim: " << server.ErrorText() << '\n';
            return 1;
        }
        std::cout << server.DevicePath() << std::endl;
    }

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    networkServer.Stop();
    if (!dumpPath.empty()) {
        std::vector<uint8_t> memory;
        adapter.WithTarget([&](Target& t) { memory = static_cast<Msp430Target&>(t).Dump(0, Msp430Memory::Size); });
        if (!WriteDump(dumpPath, memory)) {
            std::cerr << "vantor-sim: cannot write '" << dumpPath << "'\n";
            return 1;
        }
    }
    return 0;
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
