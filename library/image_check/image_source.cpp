#include "image_check/image_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>

#include "platform/system_text_win32.h"
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "image_check/display_text.h"

namespace vantor::imagecheck {

namespace {

#ifdef _WIN32
// Binary: the parser sees the bytes as they are. Windows has no FIFOs to block on at open.
constexpr int OpenFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
#define S_ISSOCK(mode) false

// The C runtime keeps only a rough errno; the system's own text says what happened.
std::string ErrorText(int error)
{
    const DWORD code = ::GetLastError();
    return code != 0 ? platform::WindowsErrorText(code) : std::strerror(error);
}
#else
// Non-blocking, so that a FIFO without a writer is refused rather than waited for.
constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::string ErrorText(int error)
{
    return std::strerror(error);
}
#endif

const char* FileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::string TooLarge(size_t limit)
{
    return "larger than " + std::to_string(limit >> 20) + " MiB, not an MSP430 image";
}

std::string ReadAll(int fd, std::string& bytes, size_t limit)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ErrorText(errno);
        if (n == 0)
            return {};
        if (bytes.size() + static_cast<size_t>(n) > limit)
            return TooLarge(limit);
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::string DisplayName(const std::string& path, Dash dash)
{
    return dash == Dash::StandardInput && path == "-" ? "standard input" : EscapeForTerminal(path);
}

std::string ReadWholeFile(const std::string& path, std::string& bytes, Dash dash, size_t limit)
{
    if (dash == Dash::StandardInput && path == "-")
        return ReadAll(STDIN_FILENO, bytes, limit);
#ifdef _WIN32
    // A folder cannot be opened as a file there: it is told by its type, as on Linux.
    if (struct stat folder{}; ::stat(path.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
        return std::string(FileKind(folder.st_mode)) + ", not an image file";
    ::SetLastError(0);
#endif
    const int fd = ::open(path.c_str(), OpenFlags);
    if (fd < 0)
        return ErrorText(errno);
    struct stat info {};
    std::string error;
    if (::fstat(fd, &info) != 0)
        error = ErrorText(errno);
    else if (!S_ISREG(info.st_mode))
        error = std::string(FileKind(info.st_mode)) + ", not an image file";
    else if (static_cast<unsigned long long>(info.st_size) > limit)
        error = TooLarge(limit);
    else
        error = ReadAll(fd, bytes, limit);
    ::close(fd);
    return error;
}

std::string CheckOutputFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return std::string(FileKind(info.st_mode)) + ", not an image file";
    const std::string folder = std::filesystem::path(path).parent_path().string();
#ifdef _WIN32
    ::SetLastError(0);
#endif
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        return "cannot create a file there: " + ErrorText(errno);
    return {};
}

}  // namespace vantor::imagecheck
