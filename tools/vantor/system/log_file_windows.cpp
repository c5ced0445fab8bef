// The production log on Windows: the same rules as on Linux (a regular file only, appended
// whole under an exclusive lock, flushed to the disk, cut back on failure), with LockFileEx for
// the lock and the system's texts for its errors.
#include <windows.h>

#include <cstdio>
#include <thread>

#include "board/exit_codes.h"
#include "output/terminal_text.h"
#include "platform/system_text_win32.h"
#include "system/log_file.h"

namespace vantor::cli {

namespace {

constexpr std::chrono::milliseconds LockPoll{20};

std::string Named(const std::string& path)
{
    return "log file " + EscapeForTerminal(path);
}

std::string LastErrorText()
{
    return platform::WindowsErrorText(::GetLastError());
}

// What a handle that is not a file on a disk is, as the words of the Linux build.
const char* KindOf(HANDLE handle)
{
    switch (::GetFileType(handle)) {
    case FILE_TYPE_PIPE: return "a FIFO";
    case FILE_TYPE_CHAR: return "a device";
    default: return "something else";
    }
}

}  // namespace

// Owns the handle of an open log file.
struct LogFile::Platform {
    ~Platform()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }

    // Opens the file for appending, creating it when missing; others may read and write it
    // meanwhile, the lock keeps the lines apart.
    LogProblem Open(const std::string& path)
    {
        path_ = path;
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return Unusable("is a folder, not a regular file");
        handle_ = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            return Unusable(LastErrorText());
        if (::GetFileType(handle_) != FILE_TYPE_DISK)
            return Unusable(std::string("is ") + KindOf(handle_) + ", not a regular file");
        return {};
    }

    // Takes the exclusive lock. When another process holds it, says so on stderr at once and
    // waits at most wait.
    LogProblem Lock(std::chrono::milliseconds wait)
    {
        if (TryLock())
            return {};
        if (::GetLastError() != ERROR_LOCK_VIOLATION && ::GetLastError() != ERROR_IO_PENDING)
            return NotNow(LastErrorText());
        std::fprintf(stderr, "vantor: %s is locked by another process; waiting up to %lld s for it\n",
                     Named(path_).c_str(),
                     static_cast<long long>(std::chrono::ceil<std::chrono::seconds>(wait).count()));
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(LockPoll);
            if (TryLock())
                return {};
        }
        return NotNow("still locked by another process after " +
                      std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count()) + " s");
    }

    // Appends the whole line and flushes it to the disk, or leaves the file as it was.
    LogProblem Append(const std::string& line)
    {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle_, &size) || !::SetFilePointerEx(handle_, size, nullptr, FILE_BEGIN))
            return NotNow(LastErrorText());
        size_t written = 0;
        while (written < line.size()) {
            DWORD put = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(line.size() - written, 1U << 20));
            if (!::WriteFile(handle_, line.data() + written, chunk, &put, nullptr))
                return CutBack(size, LastErrorText());
            if (put == 0)
                return CutBack(size, "nothing written");
            written += put;
        }
        // A full disk or a lost network share may tell only here.
        if (!::FlushFileBuffers(handle_))
            return CutBack(size, LastErrorText());
        return {};
    }

private:
    bool TryLock()
    {
        OVERLAPPED whole{};
        return ::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                            &whole) != FALSE;
    }

    LogProblem Unusable(const std::string& why) const { return {ExitUsage, Named(path_) + ": " + why}; }
    LogProblem NotNow(const std::string& why) const { return {ExitNotRecorded, Named(path_) + ": " + why}; }

    LogProblem CutBack(LARGE_INTEGER size, const std::string& why)
    {
        if (!::SetFilePointerEx(handle_, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_))
            return NotNow(why + "; a part of the line may remain at its end");
        return NotNow(why);
    }

    std::string path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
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
