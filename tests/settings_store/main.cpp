// One executable, two sets of cases: without a Secret Service (the default), and with the private
// one that run_with_keyring.sh provides (--private-keyring). Either way the settings and key files
// go to a scratch folder, never to the user's home.
#include "settings_store/file_cases.h"
#include "settings_store/keyring_cases.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));

    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool withKeyring = arguments.removeAll(QStringLiteral("--private-keyring")) > 0;
    if (withKeyring) {
        vantor::settings::test::KeyringCases cases;
        return QTest::qExec(&cases, arguments);
    }
    // Keeps the default key stores off the user's own keyring.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    vantor::settings::test::FileCases cases;
    return QTest::qExec(&cases, arguments);
}
