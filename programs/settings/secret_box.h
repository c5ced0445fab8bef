// Symmetric protection of short texts (the stored passwords) under a 32-byte key: libsodium's
// secretbox (XSalsa20 with a Poly1305 tag). A sealed text is the 24-byte random nonce followed by
// the cipher text and its 16-byte tag, so any change to it is refused on opening.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace vantor::settings {

inline constexpr std::size_t SecretKeyBytes = 32;

// A key that wipes itself when it goes, so that no copy outlives its use in freed memory.
class SecretKey {
public:
    using Bytes = std::array<unsigned char, SecretKeyBytes>;

    explicit SecretKey(const Bytes& bytes) : bytes_(bytes) {}
    SecretKey(const SecretKey&) = default;
    SecretKey& operator=(const SecretKey&) = default;
    ~SecretKey();

    // A fresh key from the system's random source.
    static SecretKey Random();
    // The key from exactly SecretKeyBytes bytes; none from any other length.
    static std::optional<SecretKey> FromBytes(const QByteArray& bytes);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// nonce + cipher text of the text's UTF-8 form.
QByteArray Seal(const QString& text, const SecretKey& key);
// The text, or none when the sealed bytes are too short, were changed or belong to another key.
std::optional<QString> Open(const QByteArray& sealed, const SecretKey& key);

}  // namespace vantor::settings
