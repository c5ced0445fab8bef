#include "settings_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

namespace vantor::frame::test {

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

}  // namespace vantor::frame::test
