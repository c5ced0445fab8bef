#include "vantor_sim/adapter_commands.h"

#include <algorithm>
#include <array>

namespace vantor::sim {

namespace {

constexpr std::array Commands{
    AdapterCommandInfo{AdapterCommand::SupplyOff, "ADBSI", "target supply off"},
    AdapterCommandInfo{AdapterCommand::SupplyOn, "ABEHP", "target supply on"},
    AdapterCommandInfo{AdapterCommand::Enable, "ABEN", "identification enabled"},
    AdapterCommandInfo{AdapterCommand::Identify, "L", "identification request"},
    AdapterCommandInfo{AdapterCommand::IdentifyDone, "O", "identification done"},
    AdapterCommandInfo{AdapterCommand::ReleaseLines, "B", "release reset and test lines"},
    AdapterCommandInfo{AdapterCommand::HoldForEntry, "ABEH", "hold target in reset for entry"},
    AdapterCommandInfo{AdapterCommand::EntrySequence, "HDEDEDCEU", "bootstrap-loader entry sequence"},
    AdapterCommandInfo{AdapterCommand::HoldForReset, "TC", "hold target in reset, test low"},
    AdapterCommandInfo{AdapterCommand::ReleaseReset, "@", "release reset"},
    AdapterCommandInfo{AdapterCommand::SampleSignal, "V", "sample target signal"},
};

bool StartsWith(std::string_view text, std::span<const uint8_t> bytes)
{
    return bytes.size() <= text.size() && std::equal(bytes.begin(), bytes.end(), text.begin(),
                                                     [](uint8_t b, char c) { return b == static_cast<uint8_t>(c); });
}

bool IsPrefixOfAny(std::span<const uint8_t> bytes)
{
    return std::any_of(Commands.begin(), Commands.end(),
                       [&](const AdapterCommandInfo& info) { return StartsWith(info.text, bytes); });
}

bool IsPrefixOfLonger(std::span<const uint8_t> bytes)
{
    return std::any_of(Commands.begin(), Commands.end(), [&](const AdapterCommandInfo& info) {
        return info.text.size() > bytes.size() && StartsWith(info.text, bytes);
    });
}

std::optional<AdapterCommand> ExactCommand(std::span<const uint8_t> bytes)
{
    for (const AdapterCommandInfo& info : Commands)
        if (info.text.size() == bytes.size() && StartsWith(info.text, bytes))
            return info.command;
    return std::nullopt;
}

}  // namespace

std::span<const AdapterCommandInfo> AdapterCommandTable()
{
    return Commands;
}

const AdapterCommandInfo& Describe(AdapterCommand command)
{
    for (const AdapterCommandInfo& info : Commands)
        if (info.command == command)
            return info;
    return Commands.front();  // unreachable: every enumerator is in the table
}

void CommandParser::Feed(uint8_t byte, TimePoint time, std::vector<ParsedCommand>& out)
{
    buffer_.push_back(byte);
    if (IsPrefixOfAny(buffer_)) {
        lastTime_ = time;
        EmitIfFinal(out);
        return;
    }
    // The byte extends nothing: what came before stands on its own and the byte starts anew.
    buffer_.pop_back();
    Finish(out);
    Start(byte, time, out);
}

void CommandParser::Finish(std::vector<ParsedCommand>& out)
{
    if (buffer_.empty())
        return;
    out.push_back(ParsedCommand{ExactCommand(buffer_), buffer_, lastTime_});
    buffer_.clear();
}

void CommandParser::Start(uint8_t byte, TimePoint time, std::vector<ParsedCommand>& out)
{
    const std::array<uint8_t, 1> single{byte};
    if (!IsPrefixOfAny(single)) {
        out.push_back(ParsedCommand{std::nullopt, {byte}, time});
        return;
    }
    buffer_.push_back(byte);
    lastTime_ = time;
    EmitIfFinal(out);
}

void CommandParser::EmitIfFinal(std::vector<ParsedCommand>& out)
{
    // A complete command that a longer one starts with waits for the next byte to decide.
    if (ExactCommand(buffer_).has_value() && !IsPrefixOfLonger(buffer_))
        Finish(out);
}

}  // namespace vantor::sim
