// The store with a Secret Service: gnome-keyring-daemon on a private session bus, started by
// run_with_keyring.sh. The cases run in this order; the last one locks the keyring for good,
// since unlocking it again would need a prompt.
#pragma once

#include <QObject>

namespace vantor::settings::test {

class KeyringCases : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keyIsKeptInKeyring();
    void lockedKeyringFallsBackToKeyFile();
};

}  // namespace vantor::settings::test
