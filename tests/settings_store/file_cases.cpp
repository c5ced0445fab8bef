#include "settings_store/file_cases.h"

#include "settings/settings_store.h"
#include "settings_store/settings_files.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <climits>

#include <sys/stat.h>

namespace vantor::settings::test {

namespace {

enum class Kind { Text, Number, Protected };

const QString Password = QStringLiteral("0102030405060708090A0B0C0D0E0F10");

// What makes a protected value unreadable: a change to its stored form or to the key file.
using StoredChange = QString (*)(const QString&);
using KeyChange = void (*)(const QString&);

QString WithStoredByte(const QString& stored, qsizetype index, char change)
{
    const qsizetype dataStart = stored.lastIndexOf(QLatin1Char(':')) + 1;
    QByteArray data = QByteArray::fromBase64(stored.mid(dataStart).toLatin1());
    data[index] = static_cast<char>(data[index] ^ change);
    return stored.left(dataStart) + QString::fromLatin1(data.toBase64());
}

// typedValueProtected: whether a value typed afterwards can be protected with the key stores
// as the change left them.
void AddRow(const char* name, StoredChange change, const char* reason, bool typedValueProtected = true)
{
    QTest::newRow(name) << change << KeyChange{} << QString::fromLatin1(reason) << typedValueProtected;
}

void AddRow(const char* name, KeyChange change, const char* reason, bool typedValueProtected = true)
{
    QTest::newRow(name) << StoredChange{} << change << QString::fromLatin1(reason) << typedValueProtected;
}

// What keeps the settings file from being written.
enum class Blocker { FolderAtPath, ReadOnlyFolder, ReadOnlyFolderWithFile };

}  // namespace

}  // namespace vantor::settings::test

Q_DECLARE_METATYPE(vantor::settings::test::Kind)
Q_DECLARE_METATYPE(vantor::settings::test::StoredChange)
Q_DECLARE_METATYPE(vantor::settings::test::KeyChange)
Q_DECLARE_METATYPE(vantor::settings::test::Blocker)

namespace vantor::settings::test {

void FileCases::readsDefaultsFromEmptyProfile()
{
    SettingsStore store(Company, ProgramOfThisCase());

    QCOMPARE(store.ReadString(QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("COM1")),
             QStringLiteral("COM1"));
    QCOMPARE(store.ReadInt(QStringLiteral("Options"), QStringLiteral("Verify"), 1), 1);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()), QString());
    QVERIFY(store.Problems().isEmpty());
    QVERIFY(!QFile::exists(store.FilePath()));
    QVERIFY(!QFile::exists(KeyFile(Company, ProgramOfThisCase())));
}

void FileCases::roundTrip_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("text") << Kind::Text << QVariant(QStringLiteral("COM3"));
    QTest::newRow("empty text") << Kind::Text << QVariant(QString());
    QTest::newRow("text with INI syntax") << Kind::Text << QVariant(QStringLiteral("a=b; [c] \"d\", e\\f"));
    QTest::newRow("non-ASCII text") << Kind::Text << QVariant(QStringLiteral("Prüfdatei ÄÖÜ.txt"));
    QTest::newRow("number") << Kind::Number << QVariant(65536);
    QTest::newRow("negative number") << Kind::Number << QVariant(-1);
    QTest::newRow("largest number") << Kind::Number << QVariant(INT_MAX);
    QTest::newRow("protected") << Kind::Protected << QVariant(Password);
    QTest::newRow("empty protected") << Kind::Protected << QVariant(QString());
    QTest::newRow("non-ASCII protected") << Kind::Protected << QVariant(QStringLiteral("Kennwort ß €"));
}

// Written by one store object and read by the next, as by two runs of the program.
void FileCases::roundTrip()
{
    QFETCH(Kind, kind);
    QFETCH(QVariant, value);
    const QString section = QStringLiteral("TxRx");
    const QString key = QStringLiteral("Value");
    {
        SettingsStore store(Company, ProgramOfThisCase());
        switch (kind) {
        case Kind::Text: store.WriteString(section, key, value.toString()); break;
        case Kind::Number: store.WriteInt(section, key, value.toInt()); break;
        case Kind::Protected: store.WriteProtected(section, key, value.toString()); break;
        }
        QVERIFY(store.Sync());
        QVERIFY(store.Problems().isEmpty());
    }
    SettingsStore store(Company, ProgramOfThisCase());
    switch (kind) {
    case Kind::Text: QCOMPARE(store.ReadString(section, key, QStringLiteral("fallback")), value.toString()); break;
    case Kind::Number: QCOMPARE(store.ReadInt(section, key, 12345), value.toInt()); break;
    case Kind::Protected:
        QCOMPARE(store.ReadProtected(section, key, QStringLiteral("fallback")), value.toString());
        break;
    }
    QVERIFY2(store.Problems().isEmpty(), qPrintable(store.Problems().join(QLatin1Char('\n'))));
}

void FileCases::writesOneGroupPerSectionInCompanyFolder()
{
    const QString program = QStringLiteral("Marlquin");
    SettingsStore store(Company, program);
    store.WriteString(QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("COM3"));
    store.WriteInt(QStringLiteral("TxRx"), QStringLiteral("Count"), 7);
    QVERIFY(store.Sync());

    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quorvane/Marlquin.conf");
    QCOMPARE(store.FilePath(), expected);
    const QByteArray text = FileBytes(expected);
    QVERIFY2(text.contains("[Options]\nPort=COM3\n"), text.constData());
    QVERIFY2(text.contains("[TxRx]\nCount=7\n"), text.constData());
}

void FileCases::protectedValueIsNotInFileInClear()
{
    const QString program = ProgramOfThisCase();
    {
        SettingsStore store(Company, program);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), Password);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password1"), Password);
        QVERIFY(store.Sync());
    }
    const QString file = ConfigFile(Company, program);
    const QByteArray text = FileBytes(file);
    QVERIFY2(!text.contains(Password.toLatin1()) && !text.contains("0102030405"), text.constData());
    const QString first = StoredValue(file, QStringLiteral("TxRx/Password0"));
    QVERIFY2(first.startsWith(QStringLiteral("protected:1:file:")), qPrintable(first));
    // A fresh nonce for every value: equal passwords must not look equal in the file.
    QVERIFY(first != StoredValue(file, QStringLiteral("TxRx/Password1")));

    SettingsStore store(Company, program);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()), Password);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password1"), QString()), Password);
}

void FileCases::clearValueFromEarlierRunIsTakenOver()
{
    const QString program = ProgramOfThisCase();
    SetStoredValue(ConfigFile(Company, program), QStringLiteral("TxRx/Password0"), QStringLiteral("FF FF FF"));

    SettingsStore store(Company, program);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()),
             QStringLiteral("FF FF FF"));
    QVERIFY(store.Problems().isEmpty());
    QVERIFY(!QFile::exists(KeyFile(Company, program)));
}

void FileCases::keyFileIsPrivateAndReused()
{
    const QString program = ProgramOfThisCase();
    const QString keyFile = KeyFile(Company, program);
    {
        SettingsStore store(Company, program);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), Password);
        QVERIFY(store.Sync());
    }
    QCOMPARE(PermissionsOf(keyFile), 0600U);
    QCOMPARE(PermissionsOf(QFileInfo(keyFile).absolutePath()), 0700U);
    const QByteArray key = FileBytes(keyFile);
    QCOMPARE(key.size(), 32);

    SettingsStore next(Company, program);
    QCOMPARE(next.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()), Password);
    next.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password1"), QStringLiteral("AA"));
    QVERIFY(next.Sync());
    QCOMPARE(FileBytes(keyFile), key);
    QVERIFY(next.Problems().isEmpty());
}

void FileCases::unreadableValueIsKeptUntilReplaced_data()
{
    QTest::addColumn<StoredChange>("storedChange");
    QTest::addColumn<KeyChange>("keyChange");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("typedValueProtected");

    // Stored data: 24 bytes nonce, 16 bytes tag, then the cipher text.
    AddRow(
        "nonce changed", [](const QString& stored) { return WithStoredByte(stored, 0, 0x40); }, "does not decrypt");
    AddRow(
        "tag changed", [](const QString& stored) { return WithStoredByte(stored, 30, 0x01); }, "does not decrypt");
    AddRow(
        "cipher text changed", [](const QString& stored) { return WithStoredByte(stored, 50, 0x01); },
        "does not decrypt");
    AddRow(
        "cut short", [](const QString& stored) { return stored.left(stored.lastIndexOf(QLatin1Char(':')) + 20); },
        "does not decrypt");
    AddRow(
        "unknown format", [](const QString& stored) { return QString(stored).replace(10, 1, QStringLiteral("9")); },
        "format 9");
    AddRow(
        "not base64", [](const QString& stored) { return stored + QStringLiteral("!"); }, "base64");
    AddRow(
        "unknown key store",
        [](const QString& stored) {
            return QString(stored).replace(QStringLiteral(":file:"), QStringLiteral(":vault:"));
        },
        "vault store");
    // These cases run without a session bus, so the keyring is out of reach.
    AddRow(
        "sealed under the keyring, no Secret Service",
        [](const QString& stored) {
            return QString(stored).replace(QStringLiteral(":file:"), QStringLiteral(":keyring:"));
        },
        "no session bus");
    AddRow(
        "key file removed", [](const QString& key) { QFile::remove(key); }, "does not exist");
    AddRow(
        "key file open to others", [](const QString& key) { ::chmod(QFile::encodeName(key).constData(), 0644); },
        "other users have access", false);
    AddRow(
        "key file replaced", [](const QString& key) { WriteFileBytes(key, QByteArray(32, 'k')); }, "does not decrypt");
    AddRow(
        "key file cut short", [](const QString& key) { WriteFileBytes(key, FileBytes(key).left(16)); },
        "does not hold a key", false);
}

// Never garbage and never a crash: the fallback, and one line that says which value and why. A
// run that saves back the fallback it was handed leaves the stored value exactly as it was, for
// a later run that can reach its key again; a value the user typed replaces it, or, when there is
// no key to protect that with, removes it.
void FileCases::unreadableValueIsKeptUntilReplaced()
{
    QFETCH(StoredChange, storedChange);
    QFETCH(KeyChange, keyChange);
    QFETCH(QString, reason);
    QFETCH(bool, typedValueProtected);
    const QString program = ProgramOfThisCase();
    const QString file = ConfigFile(Company, program);
    const QString section = QStringLiteral("TxRx");
    const QString key = QStringLiteral("Password0");
    const QString path = QStringLiteral("TxRx/Password0");
    const QString fallback = QStringLiteral("fallback");
    {
        SettingsStore store(Company, program);
        store.WriteProtected(section, key, Password);
        QVERIFY(store.Sync());
    }
    if (storedChange != nullptr) {
        SetStoredValue(file, path, storedChange(StoredValue(file, path)));
    }
    if (keyChange != nullptr) {
        keyChange(KeyFile(Company, program));
    }
    const QString unreadable = StoredValue(file, path);

    {
        SettingsStore store(Company, program);
        QCOMPARE(store.ReadProtected(section, key, fallback), fallback);
        QVERIFY(store.Unreadable(section, key));
        const QStringList problems = store.Problems();
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].startsWith(path + QLatin1Char(' ')) && problems[0].contains(reason),
                 qPrintable(problems[0]));
        QVERIFY(!problems[0].contains(Password));
        // Another value makes the save rewrite the file.
        store.WriteProtected(section, key, fallback);
        store.WriteInt(section, QStringLiteral("Count"), 2);
        QVERIFY(store.Sync());
        QCOMPARE(store.Problems(), problems);
    }
    QCOMPARE(StoredValue(file, path), unreadable);
    QCOMPARE(StoredValue(file, QStringLiteral("TxRx/Count")), QStringLiteral("2"));

    const QString typed = QStringLiteral("A5 5A");
    {
        SettingsStore store(Company, program);
        QCOMPARE(store.ReadProtected(section, key, fallback), fallback);
        store.WriteProtected(section, key, typed);
        QVERIFY(!store.Unreadable(section, key));
        QVERIFY(store.Sync());
        const QStringList problems = store.Problems();
        QCOMPARE(problems.size(), typedValueProtected ? 1 : 2);
        QVERIFY2(typedValueProtected || problems[1].startsWith(path + QStringLiteral(" is not saved")),
                 qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(!problems.join(QLatin1Char('\n')).contains(typed));
    }
    QVERIFY(StoredValue(file, path) != unreadable);
    SettingsStore store(Company, program);
    QCOMPARE(store.ReadProtected(section, key, fallback), typedValueProtected ? typed : fallback);
    QVERIFY2(store.Problems().isEmpty(), qPrintable(store.Problems().join(QLatin1Char('\n'))));
}

// Emptying a field whose default is empty looks like saving back the fallback; a program that
// means to replace the unreadable value with that removes it first.
void FileCases::removedUnreadableValueMakesWayForFallback()
{
    const QString program = ProgramOfThisCase();
    const QString section = QStringLiteral("TxRx");
    const QString key = QStringLiteral("Password0");
    SetStoredValue(ConfigFile(Company, program), QStringLiteral("TxRx/Password0"), QStringLiteral("protected:1:"));
    {
        SettingsStore store(Company, program);
        QCOMPARE(store.ReadProtected(section, key, QString()), QString());
        store.Remove(section, key);
        QVERIFY(!store.Unreadable(section, key));
        store.WriteProtected(section, key, QString());
        QVERIFY(store.Sync());
    }
    const QString stored = StoredValue(ConfigFile(Company, program), QStringLiteral("TxRx/Password0"));
    QVERIFY2(stored.startsWith(QStringLiteral("protected:1:file:")), qPrintable(stored));
    SettingsStore store(Company, program);
    QCOMPARE(store.ReadProtected(section, key, QStringLiteral("fallback")), QString());
    QVERIFY(store.Problems().isEmpty());
}

// A folder that others may write into could hold a key they planted: the password is then not
// saved at all, neither in clear nor at its old value.
void FileCases::refusedKeyFolderStoresNothing()
{
    const QString company = QStringLiteral("Quorvane-open");
    const QString program = ProgramOfThisCase();
    const QString folder = QFileInfo(KeyFile(company, program)).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    SetStoredValue(ConfigFile(company, program), QStringLiteral("TxRx/Password0"), QStringLiteral("OLD"));

    SettingsStore store(company, program);
    store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), Password);
    QVERIFY(store.Sync());

    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    QVERIFY(!FileBytes(store.FilePath()).contains("Password0"));
    QVERIFY(!QFile::exists(KeyFile(company, program)));
    const QStringList problems = store.Problems();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith(QStringLiteral("TxRx/Password0 is not saved")) &&
                 problems[0].contains(QStringLiteral("refused")),
             qPrintable(problems[0]));
}

void FileCases::failedSaveIsReported_data()
{
    QTest::addColumn<Blocker>("blocker");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder at the settings path") << Blocker::FolderAtPath << QStringLiteral("it is a folder");
    QTest::newRow("read-only folder") << Blocker::ReadOnlyFolder
                                      << QStringLiteral("nothing can be written into the folder");
    // Saving replaces the file through a new copy beside it, so a writable file is not enough.
    QTest::newRow("read-only folder, writable file")
        << Blocker::ReadOnlyFolderWithFile << QStringLiteral("nothing can be written into the folder");
}

// The program learns that its settings are lost, and its log says where and why.
void FileCases::failedSaveIsReported()
{
    QFETCH(Blocker, blocker);
    QFETCH(QString, reason);
    const QString program = ProgramOfThisCase();
    // A folder of its own, since it is made read-only.
    const QString company = Company + QLatin1Char('-') + program;
    const QString file = ConfigFile(company, program);
    const QString folder = QFileInfo(file).absolutePath();
    QVERIFY(QDir().mkpath(blocker == Blocker::FolderAtPath ? file : folder));
    if (blocker == Blocker::ReadOnlyFolderWithFile) {
        SetStoredValue(file, QStringLiteral("Options/Port"), QStringLiteral("COM2"));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0600) == 0);
    }
    const auto restore = qScopeGuard([&folder] { ::chmod(QFile::encodeName(folder).constData(), 0700); });
    if (blocker != Blocker::FolderAtPath) {
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    }
    const FilePermissionsEnforced enforced;
    if (blocker != Blocker::FolderAtPath && CanCreateFileIn(folder)) {
        QSKIP("this account writes into read-only folders");
    }

    SettingsStore store(company, program);
    QCOMPARE(store.FilePath(), file);
    store.WriteString(QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("COM3"));
    QVERIFY(!store.Sync());
    const QStringList problems = store.Problems();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].contains(file) && problems[0].contains(reason), qPrintable(problems[0]));

    store.WriteString(QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("COM4"));
    QVERIFY(!store.Sync());
    QCOMPARE(store.Problems(), problems);
}

}  // namespace vantor::settings::test
