// Runs that end before a port is opened: told on stderr and, with --json, as one object a board;
// a refused file is recorded in the production log once the log has been checked.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "production_record/production_log.h"

namespace vantor::cli {

class EarlyEnd {
public:
    // Reads options and ports when the run ends, so that what the settings resolve later counts.
    EarlyEnd(const RunOptions& run, const std::vector<std::string>& ports) : run_(run), ports_(ports) {}

    void SetCommand(std::string command) { command_ = std::move(command); }
    // From the moment the production log has been checked, refused files are recorded in it.
    void LogChecked() { logChecked_ = true; }

    // Each returns the run's exit code.
    int Usage(const std::string& text, bool toldAlready = false);
    int RefusedFile(const std::string& path, const std::string& error);
    int LogProblem(const vantor::cli::LogProblem& problem);

private:
    const RunOptions& run_;
    const std::vector<std::string>& ports_;
    std::string command_;
    bool logChecked_ = false;
};

}  // namespace vantor::cli
