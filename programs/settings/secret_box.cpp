#include "settings/secret_box.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>

namespace vantor::settings {

namespace {

// sodium_init may run any number of times; only its failure (no usable random source) matters,
// and nothing can be protected then.
void RequireSodium()
{
    if (sodium_init() < 0) {
        std::abort();
    }
}

unsigned char* Raw(QByteArray& array)
{
    return reinterpret_cast<unsigned char*>(array.data());
}

const unsigned char* Raw(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

}  // namespace

SecretKey::~SecretKey()
{
    sodium_memzero(bytes_.data(), bytes_.size());
}

SecretKey SecretKey::Random()
{
    RequireSodium();
    Bytes bytes{};
    crypto_secretbox_keygen(bytes.data());
    SecretKey key(bytes);
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

std::optional<SecretKey> SecretKey::FromBytes(const QByteArray& bytes)
{
    if (static_cast<std::size_t>(bytes.size()) != SecretKeyBytes) {
        return std::nullopt;
    }
    Bytes copy{};
    std::copy(Raw(bytes), Raw(bytes) + SecretKeyBytes, copy.begin());
    SecretKey key(copy);
    sodium_memzero(copy.data(), copy.size());
    return key;
}

QByteArray Seal(const QString& text, const SecretKey& key)
{
    static_assert(crypto_secretbox_KEYBYTES == SecretKeyBytes);
    RequireSodium();
    QByteArray plain = text.toUtf8();
    QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                      '\0');
    unsigned char* nonce = Raw(sealed);
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, Raw(plain),
                          static_cast<unsigned long long>(plain.size()), nonce, key.bytes().data());
    sodium_memzero(plain.data(), static_cast<std::size_t>(plain.size()));
    return sealed;
}

std::optional<QString> Open(const QByteArray& sealed, const SecretKey& key)
{
    RequireSodium();
    const auto overhead = static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (sealed.size() < overhead) {
        return std::nullopt;
    }
    const unsigned char* nonce = Raw(sealed);
    const unsigned char* cipher = nonce + crypto_secretbox_NONCEBYTES;
    const auto cipherSize = sealed.size() - static_cast<qsizetype>(crypto_secretbox_NONCEBYTES);
    QByteArray plain(sealed.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(Raw(plain), cipher, static_cast<unsigned long long>(cipherSize), nonce,
                                   key.bytes().data()) != 0) {
        return std::nullopt;
    }
    QString text = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), static_cast<std::size_t>(plain.size()));
    return text;
}

}  // namespace vantor::settings
