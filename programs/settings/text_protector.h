// Turns a clear text into the protected form that goes into the settings file and back, asking
// each key store at most once per object: its answer, key or problem, holds for the object's
// life, so a program that reads or writes two passwords consults the keyring once, not twice.
#pragma once

#include "settings/key_store.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantor::settings {

// The text, or why there is none.
struct TextOrProblem {
    std::optional<QString> text;
    QString problem;
};

class TextProtector {
public:
    // The first store that yields a key protects; the others are for values they protected before.
    explicit TextProtector(std::vector<std::unique_ptr<KeyStore>> stores);

    // The value to store in place of the clear text.
    TextOrProblem Protect(const QString& clear);
    // The clear text of a stored value; a value without the protected mark is taken as it is.
    TextOrProblem Unprotect(const QString& stored);

private:
    const KeyLookup& Found(KeyStore& store);
    KeyStore* SealingStore();

    std::vector<std::unique_ptr<KeyStore>> stores_;
    std::map<QString, KeyLookup> found_;
    std::optional<std::size_t> sealing_;
    QString sealingProblem_;
};

}  // namespace vantor::settings
