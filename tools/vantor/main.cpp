// vantor: programs MSP430 targets through the bootstrap loader, built on the library's exports.
// A run in steps: the parse, the checks that can fail without harm, then the command on its
// board (or on each of several); the command table says what each command needs.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "command_line/command_table.h"
#include "command_line/early_end.h"
#include "command_line/parser.h"
#include "command_line/preflight.h"
#include "command_line/run_settings.h"
#include "output/standard_output.h"
#include "system/interrupts.h"
#include "system/parallel.h"

namespace {

using namespace vantor::cli;

// Everything that can be refused without harm, before any port is opened. Returns the exit code
// when the run ends here.
std::optional<int> CheckBeforeThePort(const Command& command, Arguments& arguments, Prepared& prepared)
{
    EarlyEnd end(arguments.run, arguments.ports);
    end.SetCommand(command.name);
    if (auto ended = ResolveRunSettings(arguments, end))
        return ended;
    if (auto ended = CheckArguments(command, arguments, end, prepared))
        return ended;
    return ReadFiles(command, arguments, end, prepared);
}

// The command on the one board, or on each of several at once (a process per port).
int RunOnBoards(const Command& command, const Arguments& arguments, const Prepared& prepared)
{
    const auto onPort = [&](const std::string& port) {
        RunOptions options = arguments.run;
        options.port = port;
        options.passwordGiven = prepared.givenPassword.has_value();
        options.unlockInfoA = arguments.unlockInfoA;
        return command.run(options, arguments, prepared);
    };
    if (arguments.ports.size() == 1)
        return onPort(arguments.ports.front());
    return RunOnEachPort(arguments.ports, command.name, arguments.run.json, onPort);
}

int Run(int argc, char** argv)
{
    CommandLine commandLine;
    if (const std::optional<int> ended = commandLine.Parse(argc, argv))
        return *ended;
    Arguments& arguments = commandLine.Parsed();
    const Command& command = FindCommand(arguments.command);
    Prepared prepared;
    if (command.Needs(NoBoard))
        return command.run(arguments.run, arguments, prepared);
    if (const std::optional<int> ended = CheckBeforeThePort(command, arguments, prepared))
        return *ended;
    // From here on a board may be touched: an interrupt ends the job between two frames, with
    // the target powered off and the run recorded.
    CatchInterrupts();
    return RunOnBoards(command, arguments, prepared);
}

}  // namespace

// Nothing should throw this far; if something does (memory exhausted), say so rather than abort.
int main(int argc, char** argv)
{
    try {
        IgnoreOutputSignals();
        GuardStandardDescriptors();
        return CheckStandardOutput(Run(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", "vantor", e.what());
        return 1;
    }
}
