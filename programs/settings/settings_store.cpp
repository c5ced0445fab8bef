#include "settings/settings_store.h"

#include "settings/default_key_stores.h"
#include "settings/key_store.h"
#include "settings/text_protector.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace vantor::settings {

namespace {

// Named by hand: QSettings' own user-scope INI file would be <program>.ini, and it would also read
// a system-wide file under /etc/xdg that nothing here ever writes.
QString SettingsFile(const QString& company, const QString& program)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + company +
           QLatin1Char('/') + program + QStringLiteral(".conf");
}

// In the INI form "Section/Key" is key Key in group [Section].
QString Path(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// QSettings only says that access failed. Saving needs the file to be writable and its folder
// too (a lock file and the new copy are made beside it), so each is tried in turn to name the
// one that stands in the way; a probe that succeeds leaves nothing behind.
QString SaveFailure(const QString& file)
{
    const QFileInfo info(file);
    if (info.isDir()) {
        return QStringLiteral("it is a folder");
    }
    if (info.exists()) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return QStringLiteral("the file cannot be written to: %1").arg(SystemError(errno));
        }
        ::close(fd);
    }
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    }
    QByteArray probe = QFile::encodeName(folder) + "/.settings-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        return QStringLiteral("nothing can be written into the folder %1: %2").arg(folder, SystemError(errno));
    }
    ::close(fd);
    ::unlink(probe.constData());
    return QStringLiteral("the settings store reported an access error");
}

}  // namespace

struct SettingsStore::State {
    State(const QString& company, const QString& program, std::vector<std::unique_ptr<KeyStore>> keyStores)
        : settings(SettingsFile(company, program), QSettings::IniFormat), protector(std::move(keyStores))
    {
    }

    QSettings settings;
    TextProtector protector;
    QStringList problems;
    // "Section/Key" of each protected value that cannot be read, with the fallback handed out
    // in its place.
    std::map<QString, QString> unreadable;
};

SettingsStore::SettingsStore(const QString& company, const QString& program)
    : SettingsStore(company, program, DefaultKeyStores(company, program))
{
}

SettingsStore::SettingsStore(const QString& company, const QString& program,
                             std::vector<std::unique_ptr<KeyStore>> keyStores)
    : state_(std::make_unique<State>(company, program, std::move(keyStores)))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::ReadString(const QString& section, const QString& key, const QString& fallback)
{
    return state_->settings.value(Path(section, key), fallback).toString();
}

int SettingsStore::ReadInt(const QString& section, const QString& key, int fallback)
{
    const QVariant stored = state_->settings.value(Path(section, key));
    bool isNumber = false;
    const int value = stored.toInt(&isNumber);
    return isNumber ? value : fallback;
}

QString SettingsStore::ReadProtected(const QString& section, const QString& key, const QString& fallback)
{
    const QVariant stored = state_->settings.value(Path(section, key));
    if (!stored.isValid()) {
        return fallback;
    }
    const QString path = Path(section, key);
    TextOrProblem clear = state_->protector.Unprotect(stored.toString());
    if (!clear.text) {
        state_->problems << QStringLiteral("%1 cannot be read, the default is used instead and the stored value is "
                                           "kept until another is entered: %2")
                                .arg(path, clear.problem);
        state_->unreadable.insert_or_assign(path, fallback);
        return fallback;
    }
    state_->unreadable.erase(path);
    return *std::move(clear.text);
}

void SettingsStore::WriteString(const QString& section, const QString& key, const QString& value)
{
    state_->settings.setValue(Path(section, key), value);
}

void SettingsStore::WriteInt(const QString& section, const QString& key, int value)
{
    state_->settings.setValue(Path(section, key), value);
}

// A value that cannot be protected is removed rather than stored in clear or left at its old value.
void SettingsStore::WriteProtected(const QString& section, const QString& key, const QString& value)
{
    const QString path = Path(section, key);
    if (const auto kept = state_->unreadable.find(path); kept != state_->unreadable.end()) {
        if (kept->second == value) {
            return;
        }
        state_->unreadable.erase(kept);
    }
    const TextOrProblem stored = state_->protector.Protect(value);
    if (!stored.text) {
        state_->settings.remove(path);
        state_->problems << QStringLiteral("%1 is not saved: %2").arg(path, stored.problem);
        return;
    }
    state_->settings.setValue(path, *stored.text);
}

bool SettingsStore::Unreadable(const QString& section, const QString& key) const
{
    return state_->unreadable.count(Path(section, key)) != 0;
}

void SettingsStore::Remove(const QString& section, const QString& key)
{
    const QString path = Path(section, key);
    state_->settings.remove(path);
    state_->unreadable.erase(path);
}

// QSettings keeps the first error it met for good, so a failure is reported once, not at every
// later Sync.
bool SettingsStore::Sync()
{
    state_->settings.sync();
    if (state_->settings.status() == QSettings::NoError) {
        return true;
    }
    const QString file = state_->settings.fileName();
    const QString problem =
        state_->settings.status() == QSettings::FormatError
            ? QStringLiteral("the settings file %1 is not in INI form: what it held may be lost").arg(file)
            : QStringLiteral("the settings file %1 cannot be written: %2").arg(file, SaveFailure(file));
    if (!state_->problems.contains(problem)) {
        state_->problems << problem;
    }
    return false;
}

QString SettingsStore::FilePath() const
{
    return state_->settings.fileName();
}

QStringList SettingsStore::Problems() const
{
    return state_->problems;
}

}  // namespace vantor::settings
