// The adapter's letter commands and the parser that finds them in the byte stream. Commands have no
// framing, terminator or acknowledge, and one is a prefix of another ("ABEH" of "ABEHP"), so the
// parser matches prefixes and lets the following byte decide.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

enum class AdapterCommand : uint8_t {
    SupplyOff,      // "ADBSI"
    SupplyOn,       // "ABEHP"
    Enable,         // "ABEN"
    Identify,       // "L"
    IdentifyDone,   // "O"
    ReleaseLines,   // "B"
    HoldForEntry,   // "ABEH"
    EntrySequence,  // "HDEDEDCEU"
    HoldForReset,   // "TC"
    ReleaseReset,   // the single byte 0x40 ("@")
    SampleSignal,   // "V"
};

struct AdapterCommandInfo {
    AdapterCommand command;
    std::string_view text;     // the exact bytes
    std::string_view meaning;  // a few words for traces and records
};

std::span<const AdapterCommandInfo> AdapterCommandTable();
const AdapterCommandInfo& Describe(AdapterCommand command);

// One decision of the parser: a command, or bytes that start no command (command empty).
struct ParsedCommand {
    std::optional<AdapterCommand> command;
    std::vector<uint8_t> bytes;
    TimePoint time;  // when its last byte was complete
};

class CommandParser {
public:
    // Takes one byte and appends whatever it decides to out, in order: possibly a command that the
    // byte ends without extending it, then the byte's own result if it completes one at once.
    void Feed(uint8_t byte, TimePoint time, std::vector<ParsedCommand>& out);
    // Ends what is pending: a complete command counts, an incomplete one becomes unknown bytes.
    void Finish(std::vector<ParsedCommand>& out);
    // Bytes held while the next byte decides.
    std::span<const uint8_t> Pending() const { return buffer_; }

private:
    void Start(uint8_t byte, TimePoint time, std::vector<ParsedCommand>& out);
    void EmitIfFinal(std::vector<ParsedCommand>& out);

    std::vector<uint8_t> buffer_;
    TimePoint lastTime_{};
};

}  // namespace vantor::sim
