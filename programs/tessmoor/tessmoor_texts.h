// Tessmoor's own texts: the maker's lines of the banner and the About box. Its version is
// written in cmake/Versions.cmake.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "project_version.h"  // TessmoorVersion

namespace vantor {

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
