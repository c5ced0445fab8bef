// How a protected value is written into the settings file:
//
//     protected:1:<store>:<base64 of nonce + cipher text>
//
// "protected:" marks it (a clear value never starts so: the protected settings are hexadecimal
// byte lists), 1 is the format (secretbox, see secret_box.h), and <store> names where the key
// lives ("keyring" for the desktop's Secret Service, "file" for the key file), so that reading
// asks exactly the store that holds the key and never guesses.
#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace vantor::settings {

// A value without the mark: clear text, stored so by an earlier version, taken over unchanged.
struct ClearText {
    QString text;
};

struct SealedText {
    QString store;
    QByteArray sealed;
};

// A value with the mark that cannot be taken apart; why, in words fit for a log.
struct DamagedText {
    QString reason;
};

using StoredText = std::variant<ClearText, SealedText, DamagedText>;

QString FormatProtected(const QString& store, const QByteArray& sealed);
StoredText ParseStored(const QString& stored);

}  // namespace vantor::settings
