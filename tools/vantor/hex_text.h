// Numbers as the tool shows them: upper-case hexadecimal, addresses with at least four digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vantor::cli {

inline std::string Hex2(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

inline std::string Hex4(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// "DEADBEEF" for the bytes DE AD BE EF.
inline std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
        text += Hex2(byte);
    return text;
}

}  // namespace vantor::cli
