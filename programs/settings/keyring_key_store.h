// The key in the desktop's Secret Service (the user's default keyring), one item per program,
// found by the attributes company and program. Nothing here ever asks the user: a service that is
// not already running is not started, and a locked keyring, a missing default keyring or any
// failing call only yields a problem, upon which the caller keeps the key in its file instead.
// All calls of one lookup together are cut off after a few seconds.
#pragma once

#include "settings/key_store.h"

#include <QString>

namespace vantor::settings {

class KeyringKeyStore final : public KeyStore {
public:
    KeyringKeyStore(QString company, QString program);

    QString Name() const override;
    KeyLookup Find() override;
    KeyLookup FindOrCreate() override;

private:
    KeyLookup Lookup(bool create);

    QString company_;
    QString program_;
};

}  // namespace vantor::settings
