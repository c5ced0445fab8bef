// The program's own texts: the maker's lines in the banner and the About box.
#pragma once

#include <array>

namespace vantor {

inline constexpr std::array<const char*, 4> BannerContactLines = {
    "Quorvane Marlquin 1.3.0, full service tool for the MSP430 bootstrap loader",
    "Every library operation has a button of its own; this log is also in EventLog.txt",
    "Manual: man vantor (the command-line programmer shares the library)",
    "About: F1, or the window's context menu",
};

inline constexpr std::array<const char*, 2> AboutContactLines = {
    "Quorvane MSP430 flash tools",
    "Service tool for the ROM bootstrap loader",
};

}  // namespace vantor
