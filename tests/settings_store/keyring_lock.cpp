#include <libsecret/secret.h>

#include "settings_store/keyring_lock.h"

namespace vantor::settings::test {

QString LockDefaultKeyring()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    SecretCollection* collection = service != nullptr
                                       ? secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                          SECRET_COLLECTION_NONE, nullptr, &error)
                                       : nullptr;
    QString problem;
    if (collection == nullptr) {
        problem = QStringLiteral("no default keyring");
    } else {
        GList objects{collection, nullptr, nullptr};
        if (secret_service_lock_sync(service, &objects, nullptr, nullptr, &error) != 1) {
            problem = QStringLiteral("not locked");
        }
    }
    if (error != nullptr) {
        problem += QStringLiteral(": ") + QString::fromUtf8(error->message);
        g_error_free(error);
    }
    if (collection != nullptr) {
        g_object_unref(collection);
    }
    if (service != nullptr) {
        g_object_unref(service);
    }
    return problem;
}

}  // namespace vantor::settings::test
