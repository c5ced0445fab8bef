#include "settings_store/settings_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <cstdlib>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantor::settings::test {

namespace {

constexpr unsigned Overrides = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);

// The raw calls act on the calling thread only, which is what the tests want; glibc offers no
// wrapper.
bool ChangeEffective(unsigned remove, unsigned add)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[0].effective = (data[0].effective & ~remove) | (add & data[0].permitted);
    return ::syscall(SYS_capset, &header, data) == 0;
}

unsigned EffectiveOverrides()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return ::syscall(SYS_capget, &header, data) == 0 ? data[0].effective & Overrides : 0;
}

}  // namespace

QString ProgramOfThisCase()
{
    QString name =
        QStringLiteral("Marlquin-%1-%2")
            .arg(QString::fromLatin1(QTest::currentTestFunction()), QString::fromLatin1(QTest::currentDataTag()));
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9-]"));
    return name.replace(other, QStringLiteral("_"));
}

QString ConfigFile(const QString& company, const QString& program)
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + company + QLatin1Char('/') + program +
           QStringLiteral(".conf");
}

QString KeyFile(const QString& company, const QString& program)
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/') + company + QLatin1Char('/') + program +
           QStringLiteral(".key");
}

QString StoredValue(const QString& file, const QString& path)
{
    return QSettings(file, QSettings::IniFormat).value(path).toString();
}

void SetStoredValue(const QString& file, const QString& path, const QString& value)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(path, value);
    settings.sync();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read>");
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

unsigned PermissionsOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 07777;
    }
    return info.st_mode & 07777;
}

FilePermissionsEnforced::FilePermissionsEnforced() : dropped_(EffectiveOverrides())
{
    if (dropped_ != 0 && !ChangeEffective(dropped_, 0)) {
        dropped_ = 0;
    }
}

FilePermissionsEnforced::~FilePermissionsEnforced()
{
    if (dropped_ != 0) {
        ChangeEffective(0, dropped_);
    }
}

bool CanCreateFileIn(const QString& folder)
{
    QByteArray name = QFile::encodeName(folder) + "/.probe-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

}  // namespace vantor::settings::test
