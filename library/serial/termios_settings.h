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

// Applies a rate that has no Bxxx constant through termios2; in its own file because its header
// clashes with <termios.h>. Returns false with errno set: ENOTTY or EINVAL where the driver (or
// the kernel) has no termios2.
bool SetArbitraryBaudRate(int fd, int32_t baudRate);

// The rate the port runs at when it was set as a number rather than a Bxxx constant (BOTHER),
// which a termios record read by tcgetattr cannot carry. False when it was not, or without termios2.
bool ReadArbitraryBaudRate(int fd, int32_t& baudRate);

}  // namespace vantor
