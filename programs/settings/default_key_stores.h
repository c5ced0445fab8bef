// The key stores every program uses, so that the programs agree on where their keys live.
#pragma once

#include "settings/key_store.h"

#include <QString>

#include <memory>
#include <vector>

namespace vantor::settings {

// The stores in the order they are tried when a value is protected: the desktop's Secret Service
// first, the key file when the service is missing, locked or failing. The caller owns them.
std::vector<std::unique_ptr<KeyStore>> DefaultKeyStores(const QString& company, const QString& program);

}  // namespace vantor::settings
