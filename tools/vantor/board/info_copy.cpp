#include "board/info_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "command_line/wiring_choice.h"
#include "output/board_report.h"

namespace vantor::cli {

namespace {

namespace fs = std::filesystem;

// "20270103T141232Z": sorts by time, and holds no character a file name may not.
constexpr const char* FileTimestampFormat = "%Y%m%dT%H%M%SZ";

// "/dev/ttyUSB0" becomes "dev_ttyUSB0", "rfc2217://rack:4001" "rfc2217_rack_4001".
std::string PortInName(const std::string& port)
{
    std::string name;
    for (const char c : port) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "port" : name;
}

std::string TiTxt(uint32_t address, const std::vector<uint8_t>& bytes)
{
    char line[16];
    std::snprintf(line, sizeof line, "@%04lX\n", static_cast<unsigned long>(address));
    std::string text = line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", bytes[i]);
        text += byte;
        text += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return text + "q\n";
}

std::string SystemText(int error)
{
    return std::generic_category().message(error);
}

#ifdef _WIN32
int OpenNew(const std::string& path)
{
    return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool WriteAll(int fd, const std::string& text)
{
    return ::_write(fd, text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
}
bool Flush(int fd)
{
    return ::_commit(fd) == 0;
}
void CloseFile(int fd)
{
    ::_close(fd);
}
// NTFS journals the folder entry with the file's own metadata.
bool FlushFolder(const std::string&)
{
    return true;
}
#else
int OpenNew(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
}
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
bool Flush(int fd)
{
    return ::fsync(fd) == 0;
}
void CloseFile(int fd)
{
    ::close(fd);
}
// A file whose folder entry is still in the cache is lost with the power as surely as its data.
bool FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
    ::close(fd);
    return ok;
}
#endif

}  // namespace

std::string InfoCopyFolder(const std::string& logFile)
{
    if (!logFile.empty()) {
        const fs::path folder = fs::path(logFile).parent_path();
        return folder.empty() ? std::string(".") : folder.string();
    }
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    return (fs::path(local != nullptr && *local != '\0' ? local : ".") / "vantor").string();
#else
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')  // relative values are to be ignored, as XDG says
        return (fs::path(state) / "vantor").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home != nullptr && *home != '\0' ? home : ".") / ".local" / "state" / "vantor").string();
#endif
}

bool SaveInfoCopy(const std::string& folder, const std::string& port, uint32_t address,
                  const std::vector<uint8_t>& bytes, std::string& path, std::string& error)
{
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) {
        error = "cannot make the folder " + folder + ": " + made.message();
        return false;
    }
    const std::string stem =
        (fs::path(folder) / ("info-" + UtcTimestamp(FileTimestampFormat) + "-" + PortInName(port))).string();
    int fd = -1;
    // Never over an older copy: that one may be the only one left of another board.
    for (int n = 1; fd < 0 && n < 100; ++n) {
        path = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".txt";
        fd = OpenNew(path);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "cannot create " + path + ": " + SystemText(errno);
        return false;
    }
    const bool written = WriteAll(fd, TiTxt(address, bytes));
    const int writeError = errno;
    const bool flushed = written && Flush(fd);
    const int flushError = errno;
    CloseFile(fd);
    if (!written || !flushed || !FlushFolder(folder)) {
        error = "cannot write " + path + ": " + SystemText(!written ? writeError : !flushed ? flushError : errno);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool RemoveInfoCopy(const std::string& path, std::string& error)
{
    if (std::remove(path.c_str()) == 0)
        return true;
    error = SystemText(errno);
    return false;
}

std::string RestoreCommand(const RunOptions& options, const std::string& path)
{
    return CommandForThisBoard(options, "write " + QuotedWord(path));
}

}  // namespace vantor::cli
