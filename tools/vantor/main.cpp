// vantor: programs MSP430 targets through the bootstrap loader, built on the library's exports.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>

#include "session.h"
#include "vantor.h"

namespace {

using namespace vantor::cli;

int Identify(const PortOptions& options)
{
    Session session(options);
    if (const int rc = session.Open())
        return rc;
    if (!InitializeAdapter_VANTOR())
        return session.Fail("identify");
    uint16_t version = 0;
    uint32_t serial = 0;
    GetAdapterInfo_VANTOR(&version, &serial);
    session.Window().FinishLine();
    std::printf("Adapter version %u.%u, serial number %u\n", version >> 8, version & 0xFFu, serial);
    return ExitSuccess;
}

int Power(const PortOptions& options, bool on)
{
    Session session(options);
    if (const int rc = session.Open())
        return rc;
    if (on ? !PowerOn_VANTOR() : !PowerOff_VANTOR())
        return session.Fail(on ? "power on" : "power off");
    if (on)
        session.KeepTargetPowered();
    return ExitSuccess;
}

int StartBootloader(const PortOptions& options, bool powerCycle)
{
    Session session(options);
    if (const int rc = session.Open())
        return rc;
    if (!InitializeTarget_VANTOR(powerCycle ? 1 : 0))
        return session.Fail("start bootloader");
    return ExitSuccess;
}

int Reset(const PortOptions& options)
{
    Session session(options);
    if (const int rc = session.Open())
        return rc;
    if (!ResetTarget_VANTOR())
        return session.Fail("reset");
    session.KeepTargetPowered();
    return ExitSuccess;
}

int Signal(const PortOptions& options)
{
    Session session(options);
    if (const int rc = session.Open())
        return rc;
    int32_t signal = 0;
    if (!PollTargetSignal_VANTOR(&signal))
        return session.Fail("poll target signal");
    session.Window().FinishLine();
    std::printf("Target signal %d\n", signal);
    return ExitSuccess;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"vantor: program MSP430 flash through the bootstrap loader and a bootloader adapter"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("vantor, library ") + GetVersion_VANTOR());

    PortOptions options;
    if (const char* port = std::getenv("VANTOR_PORT"))
        options.port = port;
    app.add_option("-p,--port", options.port,
                   "serial port: a path, COMn or a name under /dev (env VANTOR_PORT)");
    app.add_option("-b,--baud", options.baud, "baud rate")->capture_default_str();
    app.add_flag("-v,--verbose", options.verbose, "show the library's log texts");

    auto* identify = app.add_subcommand("identify", "reset the adapter and show its version and serial number");
    auto* power = app.add_subcommand("power", "switch the target's supply");
    std::string state;
    power->add_option("state", state, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
    auto* start = app.add_subcommand("start-bootloader", "power-cycle the target and start its bootstrap loader");
    bool noPowerCycle = false;
    start->add_flag("--no-power-cycle", noPowerCycle, "do not switch the supply off first");
    auto* reset = app.add_subcommand("reset", "reset the target so that it runs its own program");
    auto* signal = app.add_subcommand("signal", "sample the target signal (1: CTS inactive)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? ExitSuccess : ExitUsage;
    }
    if (options.port.empty()) {
        std::fprintf(stderr, "vantor: no port given: use --port or VANTOR_PORT\n");
        return ExitUsage;
    }

    if (*identify)
        return Identify(options);
    if (*power)
        return Power(options, state == "on");
    if (*start)
        return StartBootloader(options, !noPowerCycle);
    if (*reset)
        return Reset(options);
    if (*signal)
        return Signal(options);
    return ExitUsage;
}
