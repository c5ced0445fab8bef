// What the tests look at behind the store's back: the INI file as written, the key file, and a
// program name of each case's own, so that no case sees another's settings or key.
#pragma once

#include <QByteArray>
#include <QString>

namespace vantor::frame::test {

inline const QString kCompany = QStringLiteral("Quorvane");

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

}  // namespace vantor::frame::test
