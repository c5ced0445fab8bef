#include "settings_store/keyring_cases.h"

#include "settings/settings_store.h"
#include "settings_store/keyring_lock.h"
#include "settings_store/settings_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace vantor::settings::test {

namespace {

const QString Password = QStringLiteral("00112233445566778899AABBCCDDEEFF");

QString StoredPassword(const QString& program)
{
    return StoredValue(ConfigFile(Company, program), QStringLiteral("TxRx/Password0"));
}

}  // namespace

// These cases write into and lock the default keyring of whatever bus they find: run them only
// inside the session that run_with_keyring.sh sets up, whose keyring lives in its scratch folder.
void KeyringCases::initTestCase()
{
    const QString scratch = qEnvironmentVariable("VANTOR_KEYRING_SCRATCH");
    const bool privateKeyring = !scratch.isEmpty() && scratch.startsWith(QDir::tempPath() + QLatin1Char('/')) &&
                                QFile::exists(scratch + QStringLiteral("/data/keyrings/login.keyring"));
    if (!privateKeyring) {
        QFAIL("the keyring cases run only through run_with_keyring.sh, never against the user's own keyring");
    }
}

void KeyringCases::keyIsKeptInKeyring()
{
    const QString program = ProgramOfThisCase();
    {
        SettingsStore store(Company, program);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), Password);
        QVERIFY(store.Sync());
        QVERIFY2(store.Problems().isEmpty(), qPrintable(store.Problems().join(QLatin1Char('\n'))));
    }
    QVERIFY2(StoredPassword(program).startsWith(QStringLiteral("protected:1:keyring:")),
             qPrintable(StoredPassword(program)));
    QVERIFY(!QFile::exists(KeyFile(Company, program)));

    SettingsStore store(Company, program);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()), Password);
    QVERIFY(store.Problems().isEmpty());
}

// A locked keyring is neither unlocked (that asks the user) nor waited for: the value sealed with
// its key gives the fallback and a problem, and stays as it is until a new value is typed, which
// goes to the key file.
void KeyringCases::lockedKeyringFallsBackToKeyFile()
{
    const QString program = ProgramOfThisCase();
    {
        SettingsStore store(Company, program);
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), Password);
        QVERIFY(store.Sync());
    }
    const QString sealed = StoredPassword(program);
    QVERIFY(sealed.startsWith(QStringLiteral("protected:1:keyring:")));
    const QString lockProblem = LockDefaultKeyring();
    QVERIFY2(lockProblem.isEmpty(), qPrintable(lockProblem));

    {
        SettingsStore store(Company, program);
        QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QStringLiteral("fallback"));
        QVERIFY(store.Sync());
    }
    QCOMPARE(StoredPassword(program), sealed);
    QVERIFY(!QFile::exists(KeyFile(Company, program)));

    {
        SettingsStore store(Company, program);
        QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
        QCOMPARE(store.Problems().size(), 1);
        QVERIFY2(store.Problems()[0].contains(QStringLiteral("locked")), qPrintable(store.Problems()[0]));
        store.WriteProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), Password);
        QVERIFY(store.Sync());
        QCOMPARE(store.Problems().size(), 1);
    }
    QVERIFY2(StoredPassword(program).startsWith(QStringLiteral("protected:1:file:")),
             qPrintable(StoredPassword(program)));
    QCOMPARE(PermissionsOf(KeyFile(Company, program)), 0600U);

    SettingsStore store(Company, program);
    QCOMPARE(store.ReadProtected(QStringLiteral("TxRx"), QStringLiteral("Password0"), QString()), Password);
    QVERIFY(store.Problems().isEmpty());
}

}  // namespace vantor::settings::test
