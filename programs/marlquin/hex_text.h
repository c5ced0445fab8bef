// The hexadecimal text forms of Marlquin's entry fields: byte lists ("11 22,33"), the start
// address, and the "%02X " form the program writes back. Values are read exactly as the C
// library's formatted input reads them, so what a technician types means what it always meant.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace vantor {

// The characters that separate the values of a byte list.
inline constexpr const char* ByteSeparators = " ,;:-";

// One value as "%hX" reads it (blanks, sign, "0x", digits up to the first other character, 16
// bits); nothing when the token does not start with a number.
std::optional<uint16_t> ScanHexShort(const QString& token);
// The start address as "%X" reads it (32 bits).
std::optional<uint32_t> ScanHexLong(const QString& text);

// Reads values.size() values from text into values. A token that is not a number leaves its byte
// as it was. False when text runs out first; values after that keep their contents.
bool ParseByteList(const QString& text, std::span<uint8_t> values);

// "%02X " for every byte, the last included.
QString FormatByteList(std::span<const uint8_t> values);

}  // namespace vantor
