#include "image_check/display_text.h"

#include <cstdio>

namespace vantor::imagecheck {

namespace {

std::string Escape(std::string_view text, size_t maxLength, bool keepLines)
{
    std::string out;
    size_t shown = 0;
    for (const char c : text) {
        if (shown++ == maxLength)
            return out + "...";
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte < 0x7F) || (keepLines && (c == '\n' || c == '\t'))) {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        }
    }
    return out;
}

std::string Hex(const char* format, uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::string Hex2(uint32_t value)
{
    return Hex("%02X", value);
}

std::string Hex4(uint32_t value)
{
    return Hex("%04X", value);
}

std::string EscapeForTerminal(std::string_view text, size_t maxLength)
{
    return Escape(text, maxLength, false);
}

std::string EscapeKeepingLines(std::string_view text)
{
    return Escape(text, std::string::npos, true);
}

}  // namespace vantor::imagecheck
