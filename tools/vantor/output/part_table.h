// `vantor parts`: the table of the parts' memory maps that images are checked against, as text or
// JSON on stdout.
#pragma once

#include <string>

#include "board/board.h"

namespace vantor::cli {

// Lists the parts whose names start with filter (any case, "MSP430" allowed before it); every part
// when it is empty. Returns the exit code: 2 when no part matches.
int RunParts(const RunOptions& options, const std::string& filter);

}  // namespace vantor::cli
