// Text from files and devices made safe for a terminal and a log: control characters could move
// the cursor, clear the screen or forge lines, so they are shown as escapes.
#pragma once

#include <string>
#include <string_view>

namespace vantor::cli {

// Control characters and bytes from 0x7F up as \xNN; more than maxLength characters are cut and
// end in "...". Line breaks are escaped too.
std::string EscapeForTerminal(std::string_view text, size_t maxLength = std::string::npos);

// As EscapeForTerminal, but line breaks and tabs stay: for multi-line messages.
std::string EscapeKeepingLines(std::string_view text);

}  // namespace vantor::cli
