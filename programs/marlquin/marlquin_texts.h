// Marlquin's own texts: its version (the one place it is written), the maker's lines in the
// banner and the About box.
#pragma once

#include <string>
#include <vector>

namespace vantor {

// The program's version, as the About box, the banner and --version give it.
inline constexpr const char* MarlquinVersion = "1.3.0";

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
