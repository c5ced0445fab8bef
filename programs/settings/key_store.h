// Where the key that protects stored passwords is kept. Each store has a short name that the
// protected values carry (see protected_text.h), so a value is always opened with the key of the
// store that sealed it.
#pragma once

#include "settings/secret_box.h"

#include <QString>

#include <optional>

namespace vantor::settings {

// The key, or why there is none (in words fit for a log; never the key itself).
struct KeyLookup {
    std::optional<SecretKey> key;
    QString problem;
};

class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The name written into protected values: lower-case letters only.
    virtual QString Name() const = 0;
    // The key kept so far; none, with the reason, when there is none or it cannot be had without
    // asking the user.
    virtual KeyLookup Find() = 0;
    // The key kept so far, else a new random one that is kept from now on.
    virtual KeyLookup FindOrCreate() = 0;
};

}  // namespace vantor::settings
