// What the serial layer's texts of a failed read or write mean for the user of a dialog program:
// the library keeps its own words ("WritePort failed, 00000005"), the program says them plainly.
#pragma once

#include <string>

namespace vantor::frame {

// True for the serial layer's own texts of a failed read or write, on any line of the text (the
// engine puts its own line before them): the device is gone (EIO after a USB adapter was pulled,
// a closed pseudo-terminal), not a target that failed to answer.
bool IsPortFailure(const std::string& text);

// The library's text as a box shows it: after a failed read or write whose system code says that
// the device went away (EIO, ENXIO, ENODEV) or that a network port's connection was lost, a
// paragraph that says so in words and what the next command does about it. Other texts unchanged.
std::string ExplainedFailure(const std::string& text);

}  // namespace vantor::frame
