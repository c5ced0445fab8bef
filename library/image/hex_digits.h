// Hexadecimal digits as the image formats read and write them: either case in, upper case out.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

// The value of a hexadecimal digit of either case, or -1 for any other character.
inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Appends value as two upper-case hexadecimal digits.
inline void AppendHexByte(std::string& out, uint8_t value)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    out.push_back(Digits[value >> 4]);
    out.push_back(Digits[value & 0x0F]);
}

}  // namespace vantor
