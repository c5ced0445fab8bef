// Locks the default keyring of the running Secret Service, as a screen lock or the user would.
// Kept apart from the Qt test code: GLib's headers and Qt's "signals" keyword do not mix.
#pragma once

#include <QString>

namespace vantor::settings::test {

// Empty when locked, else why not.
QString LockDefaultKeyring();

}  // namespace vantor::settings::test
