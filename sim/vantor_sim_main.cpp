// vantor-sim: the bootloader adapter model served on a pseudo-terminal. Prints the device path as
// its first line on stdout so that scripts can open it, then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "vantor_sim/adapter.h"
#include "vantor_sim/pty_server.h"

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

int main(int argc, char** argv)
{
    CLI::App app{"Simulated bootloader adapter (target behind it silent for now) on a pseudo-terminal.\n"
                 "Prints the device path on the first line of stdout and serves until SIGINT or SIGTERM."};
    std::string link;
    bool realTime = false;
    uint32_t baud = 9600;
    std::string version = "2.3";
    uint32_t serial = AdapterIdentity{}.serialNumber;
    std::string fault = "none";
    uint32_t answerDelay = 0;
    int targetSignal = 1;
    bool verbose = false;

    app.add_option("--link", link, "Also make a symbolic link to the device at PATH (removed on exit)")
        ->type_name("PATH");
    bool fastMode = false;
    auto* fast = app.add_flag("--fast", fastMode, "No wire or processing delays (default)");
    auto* real = app.add_flag("--real-time", realTime, "Wire timing: 11 bit times per byte at the baud rate");
    fast->excludes(real);
    app.add_option("--baud", baud, "Baud rate for wire timing (default 9600)")->check(CLI::Range(1u, 4000000u));
    app.add_option("--version", version, "Adapter version in the identification answer (default 2.3)")
        ->type_name("MAJOR.MINOR");
    app.add_option("--serial", serial, "Adapter serial number in the identification answer")->type_name("N");
    app.add_option("--fault", fault, "Identification fault")->type_name(FaultNames())->check([](const std::string& name) {
        return ParseFault(name) ? std::string() : "unknown fault '" + name + "'; expected one of " + FaultNames();
    });
    app.add_option("--answer-delay", answerDelay, "Delay before the identification answer in ms (default 0)")
        ->type_name("MS");
    app.add_option("--target-signal", targetSignal, "Target signal sampled by V: 1 = CTS inactive, 0 = active")
        ->check(CLI::IsMember({0, 1}));
    app.add_flag("-v,--verbose", verbose, "Trace every byte, decoded, to stderr");
    CLI11_PARSE(app, argc, argv);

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

    Adapter adapter(options);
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
    if (!server.Start(link)) {
        std::cerr << "vantor-sim: " << server.ErrorText() << '\n';
        return 1;
    }
    std::cout << server.DevicePath() << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
