// A trace of every byte on the serial line and of what the port found out along the way, for when
// a setup misbehaves. Off unless the environment variable VANTOR_TRACE is set to something other
// than "0" (the CLI's -v sets it); lines go to stderr unless a test installs a sink.
//
// Each line starts with the time since the port began to open, in milliseconds with microsecond
// digits, right-aligned so that the columns line up for the first quarter hour of a session:
//   [     0.000 ms] -- open /dev/ttyUSB0 at 9600 baud
//   [    12.345 ms] tx 80
//   [    14.102 ms] rx 90
//   [    20.006 ms] -- Asked for 9600 baud, the server set 0
// Byte lines hold 16 bytes at most; longer runs go on in lines with the same stamp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vantor::platform {

bool WireTraceEnabled();

// One port's trace, timed from its start. Made only when tracing is on, so that a port without
// one pays a pointer test per operation and nothing else.
class WireTrace {
public:
    explicit WireTrace(Clock::time_point start) : start_(start) {}

    // Null when tracing is off; otherwise a trace timed from now (the library's clock).
    static std::unique_ptr<WireTrace> Start();

    // direction: "tx" for bytes sent, "rx" for bytes received.
    void Bytes(const char* direction, const uint8_t* data, size_t count) const;
    // A finding in words, on a line of its own; line breaks in it become "; ".
    void Note(std::string_view text) const;

private:
    std::string Stamp() const;

    Clock::time_point start_;
};

// Where finished lines (without their line end) go instead of stderr; an empty sink restores
// stderr. For tests, which read the trace instead of the terminal.
using WireTraceSink = std::function<void(const std::string& line)>;
void SetWireTraceSink(WireTraceSink sink);

}  // namespace vantor::platform
