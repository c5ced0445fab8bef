#include "production_record/image_digest.h"

#ifdef VANTOR_OWN_SHA256
#include "production_record/sha256.h"
#else
#include <openssl/evp.h>
#endif

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vantor::cli {

std::string Sha256(std::string_view bytes)
{
#ifdef VANTOR_OWN_SHA256
    const auto digest = Sha256Digest(bytes);
    const auto length = static_cast<unsigned int>(digest.size());
#else
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
#endif
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string FileSha256(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Sha256(bytes);
}

}  // namespace vantor::cli
