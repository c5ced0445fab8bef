#include "command_line/run_settings.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "command_line/argument_values.h"
#include "command_line/settings.h"
#include "bootload/part_memory.h"
#include "command_line/family_choice.h"
#include "command_line/wiring_choice.h"
#include "vantor_loader.h"

namespace vantor::cli {

namespace {

using Config = std::map<std::string, std::string>;

std::optional<int> ResolvePorts(Arguments& arguments, const Config& config, EarlyEnd& end)
{
    std::vector<std::string>& ports = arguments.ports;
    if (ports.empty()) {
        if (auto port = ResolveSetting(std::nullopt, "VANTOR_PORT", config, "port"))
            ports.push_back(*port);
        else
            return end.Usage("no port given: use --port, VANTOR_PORT or the config file");
    }
    // An empty name would reach the system as a folder (/dev/) or as nothing at all.
    if (std::find(ports.begin(), ports.end(), std::string()) != ports.end())
        return end.Usage("--port: the port name is empty");
    return std::nullopt;
}

std::optional<int> ResolveBaud(Arguments& arguments, const Config& config, EarlyEnd& end)
{
    RunOptions& run = arguments.run;
    if (auto baud = ResolveSetting(arguments.baudText, "VANTOR_BAUD", config, "baud")) {
        uint32_t value = 0;
        if (!ParseNumber(*baud, 10, value) || value == 0 || value > 4000000)
            return end.Usage("bad baud rate " + (baud->empty() ? std::string("\"\" (empty)") : *baud));
        run.baud = static_cast<int>(value);
        run.baudGiven = true;
    }
    return std::nullopt;
}

std::optional<int> ResolveWiring(Arguments& arguments, const Config& config, EarlyEnd& end)
{
    RunOptions& run = arguments.run;
    if (auto wiring = ResolveSetting(arguments.wiringText, "VANTOR_WIRING", config, "wiring")) {
        std::string error;
        const auto choice = ParseWiring(*wiring, error);
        if (!choice)
            return end.Usage(error);
        run.wiring = *choice;
    }
    return std::nullopt;
}

// Where a setting came from, for a refusal that may surprise: an environment variable or the
// config file the user may have forgotten.
std::string SettingSource(const std::optional<std::string>& option, const char* optionName, const char* environmentName,
                          const char* key)
{
    if (option)
        return optionName;
    if (const char* environment = std::getenv(environmentName); environment != nullptr && *environment != '\0')
        return environmentName;
    return std::string(key) + " in " + ConfigFilePath();
}

std::optional<int> ResolveFamily(Arguments& arguments, const Config& config, EarlyEnd& end)
{
    RunOptions& run = arguments.run;
    const auto family = ResolveSetting(arguments.familyText, "VANTOR_FAMILY", config, "family");
    if (!family)
        return std::nullopt;
    std::string error;
    const auto choice = ParseFamily(*family, error);
    if (!choice)
        return end.Usage(error + " (" + SettingSource(arguments.familyText, "--family", "VANTOR_FAMILY", "family") +
                         ")");
    run.family = *choice;
    // The 5xx/6xx and FRxx loaders are started on the target's own pins: the adapter's letter
    // commands switch the supply and drive the entry sequence of the ROM loader parts only.
    if (PacketFamily(run.family) && !run.wiring.Direct())
        return end.Usage("the " + FamilyName(run.family) + " bootstrap loader (" +
                         SettingSource(arguments.familyText, "--family", "VANTOR_FAMILY", "family") + " " +
                         FamilyText(run.family) +
                         ") is reached through direct wiring only: add --wiring direct (or direct,ttl for a "
                         "USB-to-TTL cable); the bootloader adapter serves the ROM loader parts");
    return std::nullopt;
}

// How the user named the part, for the texts that hold the board or the image against it.
std::string PartSetting(const Arguments& arguments, const std::string& name)
{
    if (arguments.partText)
        return "--part " + name;
    if (const char* environment = std::getenv("VANTOR_PART"); environment != nullptr && *environment != '\0')
        return "VANTOR_PART=" + name;
    return "part = " + name + " in " + ConfigFilePath();
}

// The part the images are for: a name of the table, refused with the names close to it.
std::optional<int> ResolvePart(Arguments& arguments, const Config& config, EarlyEnd& end)
{
    RunOptions& run = arguments.run;
    const auto name = ResolveSetting(arguments.partText, "VANTOR_PART", config, "part");
    if (!name || name->empty())
        return std::nullopt;
    run.partSetting = PartSetting(arguments, *name);
    run.part = FindPartMemory(*name);
    run.packetPart = run.part == nullptr ? FindPacketPartMemory(*name) : nullptr;
    if (run.packetPart != nullptr) {
        // The part's loader is the family's: a run set to another cannot reach it.
        const int32_t family = run.packetPart->Fram() ? VantorLoaderFamilyFram : VantorLoaderFamilyFlash5xx;
        if (run.family == family || run.family == VantorLoaderFamilyAutomatic)
            return std::nullopt;
        return end.Usage(run.partSetting + ": the " + run.packetPart->name + " carries the " + FamilyName(family) +
                         " bootstrap loader, not the " + FamilyName(run.family) + " one: add --family " +
                         FamilyText(family) + " (or auto) and --wiring direct");
    }
    if (run.part != nullptr) {
        // A part with flash above FFFF is one whose loader reaches it: naming it says what
        // --high-memory says.
        if (run.part->main.last > 0xFFFF)
            arguments.highMemory = true;
        return std::nullopt;
    }
    std::string close;
    for (const std::string& candidate : ClosePartNames(*name))
        close += (close.empty() ? "" : ", ") + candidate;
    return end.Usage(run.partSetting + ": no such part" + (close.empty() ? "" : " (close: " + close + ")") +
                     "; `vantor parts` lists the parts known");
}

// The rates each wiring carries the loader at.
std::optional<int> CheckRate(const Arguments& arguments, EarlyEnd& end)
{
    const RunOptions& run = arguments.run;
    // The packet loaders' change baud rate command also takes 57600 and 115200 (SLAU319 3.5.2.12,
    // SLAU550 4.4.11); which of them a part takes, its loader says after the unlock.
    const bool packetRates = run.family != VantorLoaderFamilyRom;
    if (packetRates && run.wiring.Direct() && run.baudGiven && run.baud != 9600 && run.baud != 19200 &&
        run.baud != 38400 && run.baud != 57600 && run.baud != 115200)
        return end.Usage("with direct wiring the 5xx/6xx and FRxx bootstrap loaders run at 9600, 19200, 38400, 57600 "
                         "or 115200 baud, not " +
                         std::to_string(run.baud));
    if (!packetRates && run.wiring.Direct() && run.baudGiven && run.baud != 9600 && run.baud != 19200 &&
        run.baud != 38400)
        return end.Usage("with direct wiring the bootstrap loader runs at 9600, 19200 or 38400 baud, not " +
                         std::to_string(run.baud));
    if (!run.wiring.Direct() && run.baudGiven && run.baud != 9600) {
        // A rate from the environment or the config file may be a surprise: say where it came from.
        const char* environment = std::getenv("VANTOR_BAUD");
        const std::string source = arguments.baudText                       ? "--baud"
                                   : environment != nullptr && *environment ? "VANTOR_BAUD"
                                                                            : "baud in " + ConfigFilePath();
        return end.Usage("the bootloader adapter carries the bootstrap loader at 9600 baud only, not " +
                         std::to_string(run.baud) + " (" + source + "; other rates are for --wiring direct)");
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> ResolveRunSettings(Arguments& arguments, EarlyEnd& end)
{
    const auto config = ReadConfigFile(ConfigFilePath());
    if (const auto ended = ResolvePorts(arguments, config, end))
        return ended;
    if (const auto ended = ResolveBaud(arguments, config, end))
        return ended;
    arguments.run.patch = ResolveSetting(arguments.patch, "VANTOR_PATCH", config, "patch").value_or("");
    if (const auto ended = ResolveWiring(arguments, config, end))
        return ended;
    if (const auto ended = ResolveFamily(arguments, config, end))
        return ended;
    if (const auto ended = ResolvePart(arguments, config, end))
        return ended;
    return CheckRate(arguments, end);
}

}  // namespace vantor::cli
