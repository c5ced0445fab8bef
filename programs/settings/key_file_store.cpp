#include "settings/key_file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::settings {

namespace {

constexpr mode_t OthersBits = S_IRWXG | S_IRWXO;
constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Another account that may write into the folder could swap the key file for one it knows.
QString FolderProblem(const QString& folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        return QStringLiteral("the key folder %1 cannot be examined: %2").arg(folder, SystemError(errno));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & OthersWrite) != 0) {
        return QStringLiteral("the key folder %1 is refused: it must be the user's own and writable by no one else")
            .arg(folder);
    }
    return {};
}

QString FileProblem(const QString& path, const struct stat& info)
{
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return QStringLiteral("the key file %1 is refused: it is not a file of the user's own").arg(path);
    }
    if ((info.st_mode & OthersBits) != 0) {
        return QStringLiteral("the key file %1 is refused: other users have access (mode %2, 0600 expected)")
            .arg(path, QString::number(info.st_mode & 0777, 8));
    }
    if (info.st_size != static_cast<off_t>(SecretKeyBytes)) {
        return QStringLiteral("the key file %1 is refused: it does not hold a key").arg(path);
    }
    return {};
}

bool ReadAll(int fd, QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

bool WriteAll(int fd, const SecretKey& key)
{
    std::size_t done = 0;
    while (done < key.bytes().size()) {
        const ssize_t put = ::write(fd, key.bytes().data() + done, key.bytes().size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

enum class Found { Key, Missing, Refused };

struct FileLookup {
    Found found = Found::Refused;
    KeyLookup lookup;
};

FileLookup Refused(const QString& problem)
{
    return {Found::Refused, {std::nullopt, problem}};
}

FileLookup ReadKeyFile(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(folder)) {
        if (const QString problem = FolderProblem(folder); !problem.isEmpty()) {
            return Refused(problem);
        }
    }
    // A link put in place of the file is refused rather than followed; a pipe or device is refused
    // after the open, which O_NONBLOCK keeps from waiting.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return {Found::Missing, {std::nullopt, QStringLiteral("the key file %1 does not exist").arg(path)}};
        }
        return Refused(QStringLiteral("the key file %1 cannot be opened: %2").arg(path, SystemError(error)));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return Refused(QStringLiteral("the key file %1 cannot be examined: %2").arg(path, SystemError(errno)));
    }
    if (const QString problem = FileProblem(path, info); !problem.isEmpty()) {
        return Refused(problem);
    }
    QByteArray bytes(static_cast<qsizetype>(SecretKeyBytes), '\0');
    const bool read = ReadAll(file.get(), bytes);
    std::optional<SecretKey> key = read ? SecretKey::FromBytes(bytes) : std::nullopt;
    bytes.fill('\0');
    if (!key) {
        return Refused(QStringLiteral("the key file %1 cannot be read").arg(path));
    }
    return {Found::Key, {std::move(key), {}}};
}

QString MakeFolder(const QString& folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) {
        return QStringLiteral("the folder %1 cannot be created").arg(parent);
    }
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QStringLiteral("the key folder %1 cannot be created: %2").arg(folder, SystemError(errno));
    }
    return FolderProblem(folder);
}

// Written under a temporary name and linked into place, so that a key file is either whole or
// absent, and a key written meanwhile by another run of the program is never replaced.
QString WriteKeyFile(const QString& path, const SecretKey& key)
{
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return QStringLiteral("the key file %1 cannot be created: %2").arg(path, SystemError(errno));
    }
    const bool written =
        ::fchmod(file.get(), S_IRUSR | S_IWUSR) == 0 && WriteAll(file.get(), key) && ::fsync(file.get()) == 0;
    const int linkError =
        written && ::link(temporary.constData(), QFile::encodeName(path).constData()) != 0 ? errno : 0;
    ::unlink(temporary.constData());
    if (!written) {
        return QStringLiteral("the key file %1 cannot be written").arg(path);
    }
    if (linkError != 0 && linkError != EEXIST) {
        return QStringLiteral("the key file %1 cannot be created: %2").arg(path, SystemError(linkError));
    }
    return {};
}

}  // namespace

KeyFileStore::KeyFileStore(QString path) : path_(std::move(path)) {}

QString KeyFileStore::DefaultPath(const QString& company, const QString& program)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dataHome + QLatin1Char('/') + company + QLatin1Char('/') + program + QStringLiteral(".key");
}

QString KeyFileStore::Name() const
{
    return QStringLiteral("file");
}

KeyLookup KeyFileStore::Find()
{
    return ReadKeyFile(path_).lookup;
}

KeyLookup KeyFileStore::FindOrCreate()
{
    FileLookup existing = ReadKeyFile(path_);
    if (existing.found != Found::Missing) {
        return std::move(existing.lookup);
    }
    if (const QString problem = MakeFolder(QFileInfo(path_).absolutePath()); !problem.isEmpty()) {
        return {std::nullopt, problem};
    }
    if (const QString problem = WriteKeyFile(path_, SecretKey::Random()); !problem.isEmpty()) {
        return {std::nullopt, problem};
    }
    // Read back rather than trusted: when another run linked its key first, that one is the key.
    return ReadKeyFile(path_).lookup;
}

}  // namespace vantor::settings
