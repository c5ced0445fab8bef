#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace vantor {

namespace {

constexpr char CtrlZ = 0x1A;
constexpr size_t ChunkSize = size_t{64} * 1024;

#ifdef _WIN32
// The C runtime's descriptors: binary, so that line ends and Ctrl-Z are this class's business,
// not inherited by programs started meanwhile. There are no FIFOs to block on at open.
constexpr int ReadFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
constexpr int WriteFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT;
constexpr const char* PathSeparators = "/\\";
#else
// O_NONBLOCK for reading: opening a FIFO nobody writes to would otherwise wait for a writer
// before we could look at what the path is.
constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr int WriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
constexpr const char* PathSeparators = "/";
#endif

const char* FileErrorTemplate(FileErrorCause cause)
{
    switch (cause) {
    case FileErrorCause::None: return "No error occurred.";
    case FileErrorCause::Generic: return "An unknown error occurred while accessing %1.";
    case FileErrorCause::FileNotFound: return "%1 was not found.";
    case FileErrorCause::BadPath: return "%1 contains an invalid path.";
    case FileErrorCause::TooManyOpenFiles: return "%1 could not be opened because there are too many open files.";
    case FileErrorCause::AccessDenied: return "Access to %1 was denied.";
    case FileErrorCause::InvalidFile: return "An invalid file handle was associated with %1.";
    case FileErrorCause::RemoveCurrentDir: return "%1 could not be removed because it is the current directory.";
    case FileErrorCause::DirectoryFull: return "%1 could not be created because the directory is full.";
    case FileErrorCause::BadSeek: return "Seek failed on %1";
    case FileErrorCause::HardIO: return "A hardware I/O error was reported while accessing %1.";
    case FileErrorCause::SharingViolation: return "A sharing violation occurred while accessing %1.";
    case FileErrorCause::LockViolation: return "A locking violation occurred while accessing %1.";
    case FileErrorCause::DiskFull: return "Disk full while accessing %1.";
    case FileErrorCause::EndOfFile: return "An attempt was made to access %1 past its end.";
    case FileErrorCause::NotRegularFile: return "%1 is not a regular file.";
    }
    return "An unknown error occurred while accessing %1.";
}

}  // namespace

FileErrorCause FileErrorCauseFromErrno(int error)
{
    switch (error) {
    case 0: return FileErrorCause::None;
    case ENOENT: return FileErrorCause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return FileErrorCause::BadPath;
    case EMFILE:
    case ENFILE: return FileErrorCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return FileErrorCause::AccessDenied;  // a folder opened as a file is refused as access
    case EBADF: return FileErrorCause::InvalidFile;
    case ESPIPE: return FileErrorCause::BadSeek;
    case EIO: return FileErrorCause::HardIO;
    case ETXTBSY:
    case EBUSY: return FileErrorCause::SharingViolation;
    case ENOLCK:
    case EDEADLK: return FileErrorCause::LockViolation;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return FileErrorCause::DiskFull;
    default: return FileErrorCause::Generic;
    }
}

std::string FileErrorText(FileErrorCause cause, const std::string& path)
{
    std::string text = FileErrorTemplate(cause);
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

CTextFile::~CTextFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool CTextFile::Fail(int error)
{
    failed_ = true;
    errorText_ = FileErrorText(FileErrorCauseFromErrno(error), path_);
    return false;
}

bool CTextFile::Open(const std::string& path, Mode mode)
{
    if (fd_ >= 0)
        Close();
    path_ = path;
    mode_ = mode;
    failed_ = false;
    ended_ = false;
    buffer_.clear();
    readPos_ = 0;

    const int flags = mode == Mode::Read ? ReadFlags : WriteFlags;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int error = errno;
        // A missing folder on the way is a bad path, not a missing file.
        if (error == ENOENT && !path.empty()) {
            const size_t slash = path.find_last_of(PathSeparators);
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
            struct stat info {};
            if (::stat(folder.c_str(), &info) != 0)
                error = ENOTDIR;
        }
        return Fail(error);
    }

    if (mode == Mode::Read) {
        // Only a regular file has an end: /dev/zero or a pipe would be read for ever, or block.
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            return Fail(error);
        }
        if (S_ISDIR(info.st_mode)) {
            ::close(fd);
            return Fail(EISDIR);
        }
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            failed_ = true;
            errorText_ = FileErrorText(FileErrorCause::NotRegularFile, path_);
            return false;
        }
#ifndef _WIN32
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
        buffer_.reserve(ChunkSize);
    }
    fd_ = fd;
    return true;
}

bool CTextFile::FillBuffer()
{
    if (readPos_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(readPos_));
        readPos_ = 0;
    }
    const size_t kept = buffer_.size();
    buffer_.resize(kept + ChunkSize);
    long got;
    do {
        got = ::read(fd_, buffer_.data() + kept, ChunkSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int error = errno;
        buffer_.resize(kept);
        return Fail(error);
    }
    buffer_.resize(kept + static_cast<size_t>(got));
    if (got == 0)
        ended_ = true;
    return true;
}

CTextFile::ReadStatus CTextFile::ReadLine(std::string& line)
{
    if (fd_ < 0 || mode_ != Mode::Read || failed_)
        return failed_ ? ReadStatus::Error : ReadStatus::End;

    size_t scanned = readPos_;
    for (;;) {
        const char* begin = buffer_.data() + readPos_;
        const char* from = buffer_.data() + scanned;
        const char* end = buffer_.data() + buffer_.size();
        const auto* newline = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
        const char* stop = newline != nullptr ? newline : end;
        const auto* ctrlZ = static_cast<const char*>(std::memchr(from, CtrlZ, static_cast<size_t>(stop - from)));

        if (ctrlZ != nullptr) {
            // Everything from Ctrl-Z on is not part of the file.
            line.assign(begin, ctrlZ);
            buffer_.clear();
            readPos_ = 0;
            ended_ = true;
            return line.empty() ? ReadStatus::End : ReadStatus::Line;
        }
        if (newline != nullptr) {
            const char* lineEnd = newline;
            if (lineEnd > begin && lineEnd[-1] == '\r')
                --lineEnd;
            line.assign(begin, lineEnd);
            readPos_ = static_cast<size_t>(newline - buffer_.data()) + 1;
            return ReadStatus::Line;
        }
        if (ended_) {
            line.assign(begin, end);
            buffer_.clear();
            readPos_ = 0;
            return line.empty() ? ReadStatus::End : ReadStatus::Line;
        }
        scanned = buffer_.size() - readPos_;
        if (!FillBuffer())
            return ReadStatus::Error;
    }
}

bool CTextFile::ReadRest(std::string& bytes, size_t limit)
{
    bytes.clear();
    if (fd_ < 0 || mode_ != Mode::Read || failed_)
        return !failed_;
    for (;;) {
        bytes.append(buffer_.data() + readPos_, buffer_.size() - readPos_);
        buffer_.clear();
        readPos_ = 0;
        if (bytes.size() > limit || ended_)
            break;
        if (!FillBuffer())
            return false;
    }
    if (bytes.size() > limit)
        bytes.resize(limit + 1);
    return true;
}

bool CTextFile::WriteOut(const char* data, size_t size)
{
    while (size > 0) {
#ifdef _WIN32
        const long put = ::_write(fd_, data, static_cast<unsigned>(size < ChunkSize ? size : ChunkSize));
#else
        const ssize_t put = ::write(fd_, data, size);
#endif
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool CTextFile::WriteString(std::string_view text)
{
    if (fd_ < 0 || mode_ != Mode::Write)
        return failed_ ? false : Fail(EBADF);
    if (failed_)
        return false;
    for (const char c : text) {
        if (c == '\n')
            buffer_.push_back('\r');
        buffer_.push_back(c);
    }
    if (buffer_.size() >= ChunkSize)
        return Flush();
    return true;
}

bool CTextFile::Flush()
{
    if (fd_ < 0 || mode_ != Mode::Write || failed_)
        return !failed_;
    const bool ok = WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool CTextFile::Close()
{
    if (fd_ < 0)
        return !failed_;
    bool ok = true;
    if (mode_ == Mode::Write)
        ok = Flush();
    if (::close(fd_) != 0 && ok && mode_ == Mode::Write)
        ok = Fail(errno);
    fd_ = -1;
    buffer_.clear();
    readPos_ = 0;
    return ok && !failed_;
}

}  // namespace vantor
