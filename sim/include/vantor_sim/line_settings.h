// The framing and rate of the serial line as the host set them on its port: what one character
// costs on the wire. A transport learns them from the host (RFC 2217 settings, a pseudo-terminal's
// termios) and hands them to the device it serves.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::sim {

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };
enum class StopBits : uint8_t { One, OnePointFive, Two };

struct LineSettings {
    // The bootstrap loader's own framing: 9600 baud, 8 data bits, even parity, 1 stop bit.
    uint32_t baud = 9600;
    uint8_t dataBits = 8;  // 5 to 8
    Parity parity = Parity::Even;
    StopBits stopBits = StopBits::One;

    // Start bit, data bits, parity bit (if any) and stop bits, in half bits so that 1.5 stop bits
    // count exactly: 8E2 is 24 (12 bit times), 8N1 is 20.
    uint32_t HalfBitsPerCharacter() const;
    // "9600 8E1", "19200 7O1.5".
    std::string Text() const;

    bool operator==(const LineSettings&) const = default;
};

}  // namespace vantor::sim
