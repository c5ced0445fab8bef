// One open production log file, through the platform's own calls (log_file_posix.cpp,
// log_file_windows.cpp): opened for appending without ever blocking, refused unless it is a
// regular file, locked with a bounded wait, and a line appended whole or not at all.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace vantor::cli {

// What keeps a production log from taking lines.
struct LogProblem {
    int exitCode = 0;   // 0: none; ExitUsage: the path can never take lines; ExitNotRecorded: it cannot now
    std::string error;  // what is wrong, naming the file
    explicit operator bool() const { return exitCode != 0; }
};

class LogFile {
public:
    LogFile();
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens the file for appending, creating it when missing; ExitUsage for what can never take lines.
    LogProblem Open(const std::string& path);
    // Takes the exclusive lock; another process's lock is told on stderr at once and waited for at
    // most wait (ExitNotRecorded when it is still held).
    LogProblem Lock(std::chrono::milliseconds wait);
    // Appends the whole line and flushes it to the disk, or leaves the file as it was.
    LogProblem Append(const std::string& line);

private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

}  // namespace vantor::cli
