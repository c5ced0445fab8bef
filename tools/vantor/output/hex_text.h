// Numbers as the tool shows them: upper-case hexadecimal, addresses with at least four digits,
// formatted as the image checker formats them in its refusals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_check/display_text.h"

namespace vantor::cli {

using imagecheck::Hex2;
using imagecheck::Hex4;

// "DEADBEEF" for the bytes DE AD BE EF.
inline std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
        text += Hex2(byte);
    return text;
}

}  // namespace vantor::cli
