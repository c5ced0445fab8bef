// What the tests look at behind the store's back: the INI file as written, the key file, and a
// program name of each case's own, so that no case sees another's settings or key.
#pragma once

#include <QByteArray>
#include <QString>

namespace vantor::settings::test {

inline const QString Company = QStringLiteral("Quorvane");

// "Marlquin-<test function>-<data tag>", letters and digits only besides the dashes.
QString ProgramOfThisCase();

QString ConfigFile(const QString& company, const QString& program);
QString KeyFile(const QString& company, const QString& program);

// A value as it stands in the INI file, "Section/Key".
QString StoredValue(const QString& file, const QString& path);
void SetStoredValue(const QString& file, const QString& path, const QString& value);

QByteArray FileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// The permission bits, e.g. 0600.
unsigned PermissionsOf(const QString& path);

// While it lives, the calling thread is held to file permissions as any user is, also when the
// tests run as root: the capabilities that override them leave its effective set, and come back
// when it goes. Nothing changes for an account that does not have them.
class FilePermissionsEnforced {
public:
    FilePermissionsEnforced();
    FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
    FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;
    ~FilePermissionsEnforced();

private:
    unsigned dropped_ = 0;
};

// Whether a file can be made in the folder now (it is removed again).
bool CanCreateFileIn(const QString& folder);

}  // namespace vantor::settings::test
