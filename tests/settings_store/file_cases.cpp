#include "file_cases.h"

#include "settings_files.h"
#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <climits>

#include <sys/stat.h>

namespace vantor::frame::test {

namespace {

enum class Kind { Text, Number, Protected };

const QString kPassword = QStringLiteral("0102030405060708090A0B0C0D0E0F10");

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

void AddRow(const char* name, StoredChange change, const char* reason)
{
    QTest::newRow(name) << change << KeyChange{} << QString::fromLatin1(reason);
}

void AddRow(const char* name, KeyChange change, const char* reason)
{
    QTest::newRow(name) << StoredChange{} << change << QString::fromLatin1(reason);
}

}  // namespace

}  // namespace vantor::frame::test

Q_DECLARE_METATYPE(vantor::frame::test::Kind)
Q_DECLARE_METATYPE(vantor::frame::test::StoredChange)
Q_DECLARE_METATYPE(vantor::frame::test::KeyChange)

namespace vantor::frame::test {

void FileCases::readsDefaultsFromEmptyProfile()
{
    SettingsStore store(kCompany, ProgramOfThisCase());

    QCOMPARE(store.ReadString(QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("COM1")),
             QStringLiteral("COM1"));
    QCOMPARE(store.ReadInt(QStringLiteral("Options"), QStringLiteral("Verify"), 1), 1);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()), QString());
    QVERIFY(store.Problems().isEmpty());
    QVERIFY(!QFile::exists(store.FilePath()));
    QVERIFY(!QFile::exists(KeyFile(kCompany, ProgramOfThisCase())));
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
    QTest::newRow("protected") << Kind::Protected << QVariant(kPassword);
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
        SettingsStore store(kCompany, ProgramOfThisCase());
        switch (kind) {
        case Kind::Text: store.WriteString(section, key, value.toString()); break;
        case Kind::Number: store.WriteInt(section, key, value.toInt()); break;
        case Kind::Protected: store.WriteProtected(section, key, value.toString()); break;
        }
        QVERIFY(store.Sync());
        QVERIFY(store.Problems().isEmpty());
    }
    SettingsStore store(kCompany, ProgramOfThisCase());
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
    SettingsStore store(kCompany, program);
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
        SettingsStore store(kCompany, program);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), kPassword);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password1"), kPassword);
        QVERIFY(store.Sync());
    }
    const QString file = ConfigFile(kCompany, program);
    const QByteArray text = FileBytes(file);
    QVERIFY2(!text.contains(kPassword.toLatin1()) && !text.contains("0102030405"), text.constData());
    const QString first = StoredValue(file, QStringLiteral("TxRx/Password0"));
    QVERIFY2(first.startsWith(QStringLiteral("protected:1:file:")), qPrintable(first));
    // A fresh nonce for every value: equal passwords must not look equal in the file.
    QVERIFY(first != StoredValue(file, QStringLiteral("TxRx/Password1")));

    SettingsStore store(kCompany, program);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()), kPassword);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password1"), QString()), kPassword);
}

void FileCases::clearValueFromEarlierRunIsTakenOver()
{
    const QString program = ProgramOfThisCase();
    SetStoredValue(ConfigFile(kCompany, program), QStringLiteral("TxRx/Password0"), QStringLiteral("FF FF FF"));

    SettingsStore store(kCompany, program);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()),
             QStringLiteral("FF FF FF"));
    QVERIFY(store.Problems().isEmpty());
    QVERIFY(!QFile::exists(KeyFile(kCompany, program)));
}

void FileCases::keyFileIsPrivateAndReused()
{
    const QString program = ProgramOfThisCase();
    const QString keyFile = KeyFile(kCompany, program);
    {
        SettingsStore store(kCompany, program);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), kPassword);
        QVERIFY(store.Sync());
    }
    QCOMPARE(PermissionsOf(keyFile), 0600U);
    QCOMPARE(PermissionsOf(QFileInfo(keyFile).absolutePath()), 0700U);
    const QByteArray key = FileBytes(keyFile);
    QCOMPARE(key.size(), 32);

    SettingsStore next(kCompany, program);
    QCOMPARE(next.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()), kPassword);
    next.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password1"), QStringLiteral("AA"));
    QVERIFY(next.Sync());
    QCOMPARE(FileBytes(keyFile), key);
    QVERIFY(next.Problems().isEmpty());
}

void FileCases::unreadableValueGivesFallback_data()
{
    QTest::addColumn<StoredChange>("storedChange");
    QTest::addColumn<KeyChange>("keyChange");
    QTest::addColumn<QString>("reason");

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
    AddRow(
        "key file removed", [](const QString& key) { QFile::remove(key); }, "does not exist");
    AddRow(
        "key file open to others", [](const QString& key) { ::chmod(QFile::encodeName(key).constData(), 0644); },
        "other users have access");
    AddRow(
        "key file replaced", [](const QString& key) { WriteFileBytes(key, QByteArray(32, 'k')); }, "does not decrypt");
    AddRow(
        "key file cut short", [](const QString& key) { WriteFileBytes(key, FileBytes(key).left(16)); },
        "does not hold a key");
}

// Never garbage and never a crash: the fallback, and one line that says which value and why.
void FileCases::unreadableValueGivesFallback()
{
    QFETCH(StoredChange, storedChange);
    QFETCH(KeyChange, keyChange);
    QFETCH(QString, reason);
    const QString program = ProgramOfThisCase();
    {
        SettingsStore store(kCompany, program);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), kPassword);
        QVERIFY(store.Sync());
    }
    if (storedChange != nullptr) {
        const QString file = ConfigFile(kCompany, program);
        const QString path = QStringLiteral("TxRx/Password0");
        SetStoredValue(file, path, storedChange(StoredValue(file, path)));
    }
    if (keyChange != nullptr) {
        keyChange(KeyFile(kCompany, program));
    }

    SettingsStore store(kCompany, program);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    const QStringList problems = store.Problems();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith(QStringLiteral("TxRx/Password0 ")) && problems[0].contains(reason),
             qPrintable(problems[0]));
    QVERIFY(!problems[0].contains(kPassword));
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
    store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), kPassword);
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

}  // namespace vantor::frame::test
