// A hex trace of every byte on the serial line, for when a setup misbehaves. Off unless the
// environment variable VANTOR_TRACE is set to something other than "0"; lines go to stderr.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::platform {

bool WireTraceEnabled();
// direction: "tx" for bytes sent, "rx" for bytes received.
void TraceWire(const char* direction, const uint8_t* data, size_t count);

}  // namespace vantor::platform
