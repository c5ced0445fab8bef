// The termios record for the line settings the bootloader adapter needs, built as a pure function
// so that it can be checked where a pseudo-terminal would hide it (ptys force CS8, no parity).
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

namespace vantor {

// The speed constant for a standard rate, or nothing when the rate needs the arbitrary-rate call.
std::optional<speed_t> StandardSpeed(int32_t baudRate);

// Raw 8 data bits, even parity generated and checked, one stop bit, receiver on, modem lines
// ignored for carrier, no hardware or software flow control, no character translation, reads that
// return at once. Everything else keeps the value of current.
termios BuildLineSettings(const termios& current, int32_t baudRate);

// Applies a rate that has no Bxxx constant; in its own file because its header clashes with
// <termios.h>. Returns false with errno set.
bool SetArbitraryBaudRate(int fd, int32_t baudRate);

}  // namespace vantor
