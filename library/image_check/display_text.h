// Text from image files and devices as a person reads it: numbers in upper-case hexadecimal, and
// control characters shown as escapes, since they could move a terminal's cursor, clear its
// screen or forge lines in a log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantor::imagecheck {

// Two upper-case hex digits at least: "0A".
std::string Hex2(uint32_t value);
// Four upper-case hex digits at least, as addresses are shown: "F000", "10000".
std::string Hex4(uint32_t value);

// Control characters and bytes from 0x7F up as \xNN; more than maxLength characters are cut and
// end in "...". Line breaks are escaped too.
std::string EscapeForTerminal(std::string_view text, size_t maxLength = std::string::npos);

// As EscapeForTerminal, but line breaks and tabs stay: for multi-line messages.
std::string EscapeKeepingLines(std::string_view text);

}  // namespace vantor::imagecheck
