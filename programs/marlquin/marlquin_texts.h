// Marlquin's own texts: the maker's lines in the banner and the About box. Its version is
// written in cmake/Versions.cmake.
#pragma once

#include <string>
#include <vector>

#include "project_version.h"  // MarlquinVersion

namespace vantor {

inline std::vector<std::string> MarlquinBannerLines()
{
    return {
        std::string("Quorvane Marlquin ") + MarlquinVersion + ", full service tool for the MSP430 bootstrap loader",
        "Every library operation has a button of its own; this log is also in EventLog.txt",
        "Manual: man vantor (the command-line programmer shares the library)",
        "About: F1, or the window's context menu",
    };
}

inline constexpr const char* MarlquinAboutLine1 = "Quorvane MSP430 flash tools";
inline constexpr const char* MarlquinAboutLine2 = "Service tool for the ROM bootstrap loader";

}  // namespace vantor
