#include "system/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "board/exit_codes.h"
#include "output/terminal_text.h"

namespace vantor::cli {

namespace {

constexpr std::chrono::milliseconds LockPoll{20};

std::string Named(const std::string& path)
{
    return "log file " + EscapeForTerminal(path);
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

}  // namespace

// Owns the descriptor of an open log file.
struct LogFile::Platform {
    ~Platform()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Opens the file for appending, creating it when missing. Never blocks: a FIFO without a
    // reader fails at once, and one with a reader is refused by its type.
    LogProblem Open(const std::string& path)
    {
        path_ = path;
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
        if (fd_ < 0) {
            const int error = errno;
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
                return Unusable(std::string("is ") + KindOf(info.st_mode) + ", not a regular file");
            return Unusable(std::strerror(error));
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0)
            return Unusable(std::strerror(errno));
        if (!S_ISREG(info.st_mode))
            return Unusable(std::string("is ") + KindOf(info.st_mode) + ", not a regular file");
        device_ = info.st_dev;
        inode_ = info.st_ino;
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
            return Unusable(std::strerror(errno));
        return {};
    }

    // Takes the exclusive lock. When another process holds it, says so on stderr at once and
    // waits at most wait.
    LogProblem Lock(std::chrono::milliseconds wait)
    {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return {};
        if (errno != EWOULDBLOCK)
            return NotNow(std::strerror(errno));
        const std::string holder = Holder();
        std::fprintf(stderr, "vantor: %s is locked by %s; waiting up to %lld s for it\n", Named(path_).c_str(),
                     holder.c_str(), static_cast<long long>(std::chrono::ceil<std::chrono::seconds>(wait).count()));
        // An interrupted run waits too: its record matters more than the bounded wait.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(LockPoll);
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return {};
        }
        return NotNow("still locked by " + holder + " after " +
                      std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count()) + " s");
    }

    // Appends the whole line and flushes it to the disk, or leaves the file as it was.
    LogProblem Append(const std::string& line)
    {
        struct stat before {};
        if (::fstat(fd_, &before) != 0)
            return NotNow(std::strerror(errno));
        size_t written = 0;
        while (written < line.size()) {
            const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return CutBack(before.st_size, n == 0 ? "nothing written" : std::strerror(errno));
            written += static_cast<size_t>(n);
        }
        // A full disk or a lost network share may tell only here.
        if (::fdatasync(fd_) != 0 && errno != EINVAL)
            return CutBack(before.st_size, std::strerror(errno));
        return {};
    }

private:
    LogProblem Unusable(const std::string& why) const { return {ExitUsage, Named(path_) + ": " + why}; }
    LogProblem NotNow(const std::string& why) const { return {ExitNotRecorded, Named(path_) + ": " + why}; }

    LogProblem CutBack(off_t size, const std::string& why)
    {
        if (::ftruncate(fd_, size) != 0)
            return NotNow(why + "; a part of the line may remain at its end");
        return NotNow(why);
    }

    // The process that holds the lock, as the kernel's lock table tells it; flock() itself does not.
    std::string Holder() const
    {
        std::ifstream table("/proc/locks");
        std::string row;
        char id[64];
        std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(device_), minor(device_),
                      static_cast<unsigned long long>(inode_));
        while (std::getline(table, row)) {
            std::istringstream fields(row);
            std::string number, kind, mode, access, pid, file;
            fields >> number >> kind >> mode >> access >> pid >> file;
            if (kind == "FLOCK" && file == id && pid != "0")
                return "process " + pid;
        }
        return "another process";
    }

    std::string path_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

LogFile::LogFile() : platform_(std::make_unique<Platform>()) {}

LogFile::~LogFile() = default;

LogProblem LogFile::Open(const std::string& path)
{
    return platform_->Open(path);
}

LogProblem LogFile::Lock(std::chrono::milliseconds wait)
{
    return platform_->Lock(wait);
}

LogProblem LogFile::Append(const std::string& line)
{
    return platform_->Append(line);
}

}  // namespace vantor::cli
