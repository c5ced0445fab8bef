#include "settings/default_key_stores.h"

#include "settings/key_file_store.h"
#include "settings/keyring_key_store.h"

namespace vantor::settings {

std::vector<std::unique_ptr<KeyStore>> DefaultKeyStores(const QString& company, const QString& program)
{
    std::vector<std::unique_ptr<KeyStore>> stores;
    stores.push_back(std::make_unique<KeyringKeyStore>(company, program));
    stores.push_back(std::make_unique<KeyFileStore>(KeyFileStore::DefaultPath(company, program)));
    return stores;
}

}  // namespace vantor::settings
