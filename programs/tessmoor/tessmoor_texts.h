// Tessmoor's own texts: its version (the one place it is written), the maker's lines of the
// banner and the About box.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace vantor {

inline constexpr const char* TessmoorVersion = "1.2.0";

inline std::vector<std::string> TessmoorBannerLines()
{
    return {
        std::string("Quorvane Tessmoor ") + TessmoorVersion + ", write and verify for the MSP430 bootstrap loader",
        "Write File... erases, unlocks, writes and powers down; Verify File... checks a board",
        "Manual: man vantor (the command-line programmer shares the library)",
        "About: F1, or the window's context menu",
    };
}

inline const QString TessmoorAboutLine1 = QStringLiteral("Quorvane MSP430 flash tools");
inline const QString TessmoorAboutLine2 = QStringLiteral("Write and verify through the ROM loader");

}  // namespace vantor
