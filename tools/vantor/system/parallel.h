// Several boards at once: the library holds one port per process, so each port gets a process of
// its own. Their output comes back line by line, marked with the port.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantor::cli {

// Runs job(port) in a child process per port, in parallel. Prints each board's lines as
// "[port] line", then one result line per board (and with json one JSON object holding every
// board's result). Returns 0 when every board succeeded, else the first failing board's code.
// A board whose process ended without its JSON object is given one that says so. SIGINT, SIGTERM
// or SIGHUP to this process is passed on to every board's process, and a board's process whose
// parent is gone stops its board.
int RunOnEachPort(const std::vector<std::string>& ports, const std::string& command, bool json,
                  const std::function<int(const std::string&)>& job);

}  // namespace vantor::cli
