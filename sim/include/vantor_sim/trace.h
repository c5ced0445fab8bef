// The human-readable trace of the wire: one line per decoded command, answer or target frame, with
// the bytes in hex, e.g.
//   [   0.000] host>     41 44 42 53 49  ADBSI  target supply off
//   [   0.310] adapter<  08 78 03 02 4E 61 BC 00 10  identification v2.3 serial 12345678
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

// Receives finished lines without a newline. Called on the thread that drives the device.
using TraceSink = std::function<void(const std::string& line)>;

// "41 44 42" for the bytes 0x41 0x44 0x42.
std::string HexBytes(std::span<const uint8_t> bytes);

class Tracer {
public:
    void SetSink(TraceSink sink) { sink_ = std::move(sink); }
    bool Enabled() const { return static_cast<bool>(sink_); }

    // who is "host>", "adapter<" or "target<"; the parts after the bytes are left out when empty.
    void Bytes(TimePoint time, std::string_view who, std::span<const uint8_t> bytes, std::string_view name,
               std::string_view meaning);
    // A line without bytes (a mode change, a line change).
    void Note(TimePoint time, std::string_view text);

private:
    std::string Stamp(TimePoint time);

    TraceSink sink_;
    std::optional<TimePoint> epoch_;  // times are shown relative to the first traced one
};

}  // namespace vantor::sim
