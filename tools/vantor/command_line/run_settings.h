// The port, rate, patch file, wiring and part of a run, from the options, else the environment, else
// the config file, and the rules that bind them (rates the wiring carries). Settled before anything is
// read or any port is opened.
#pragma once

#include <optional>

#include "command_line/early_end.h"
#include "command_line/options.h"

namespace vantor::cli {

// Fills arguments.ports and arguments.run. Returns the exit code when the run ends here (told).
std::optional<int> ResolveRunSettings(Arguments& arguments, EarlyEnd& end);

}  // namespace vantor::cli
