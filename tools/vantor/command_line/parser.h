// The parse of vantor's command line: the options all commands share, then every command of the
// table with its own.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>

#include "command_line/options.h"

namespace vantor::cli {

class CommandLine {
public:
    // The options all commands share, then every command of the table with its own.
    CommandLine();

    // Returns the exit code when the run ends with the parse: after --help or --version, or for a
    // command line that cannot be parsed (told on stderr; with --json also as a JSON object).
    std::optional<int> Parse(int argc, char** argv);

    Arguments& Parsed() { return arguments_; }

private:
    void AddSharedOptions();

    CLI::App app_;
    Arguments arguments_;
};

}  // namespace vantor::cli
