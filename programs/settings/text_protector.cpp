#include "settings/text_protector.h"

#include "settings/protected_text.h"
#include "settings/secret_box.h"

#include <QStringList>

namespace vantor::settings {

TextProtector::TextProtector(std::vector<std::unique_ptr<KeyStore>> stores) : stores_(std::move(stores)) {}

const KeyLookup& TextProtector::Found(KeyStore& store)
{
    auto known = found_.find(store.Name());
    if (known == found_.end()) {
        known = found_.emplace(store.Name(), store.Find()).first;
    }
    return known->second;
}

// Tried once, in order; a store that fails here (no service, locked keyring) gives way to the next.
KeyStore* TextProtector::SealingStore()
{
    if (sealing_) {
        return *sealing_ < stores_.size() ? stores_[*sealing_].get() : nullptr;
    }
    QStringList reasons;
    for (std::size_t index = 0; index < stores_.size(); ++index) {
        const auto known = found_.find(stores_[index]->Name());
        KeyLookup lookup = known != found_.end() && known->second.key ? known->second : stores_[index]->FindOrCreate();
        const bool usable = lookup.key.has_value();
        if (!usable) {
            reasons << lookup.problem;
        }
        found_.insert_or_assign(stores_[index]->Name(), std::move(lookup));
        if (usable) {
            sealing_ = index;
            return stores_[index].get();
        }
    }
    sealing_ = stores_.size();
    sealingProblem_ =
        reasons.isEmpty() ? QStringLiteral("no key store is configured") : reasons.join(QStringLiteral("; "));
    return nullptr;
}

TextOrProblem TextProtector::Protect(const QString& clear)
{
    KeyStore* store = SealingStore();
    if (store == nullptr) {
        return {std::nullopt, QStringLiteral("no key to protect it with: %1").arg(sealingProblem_)};
    }
    return {FormatProtected(store->Name(), Seal(clear, *Found(*store).key)), {}};
}

TextOrProblem TextProtector::Unprotect(const QString& stored)
{
    const StoredText parsed = ParseStored(stored);
    if (const auto* clear = std::get_if<ClearText>(&parsed)) {
        return {clear->text, {}};
    }
    if (const auto* damaged = std::get_if<DamagedText>(&parsed)) {
        return {std::nullopt, QStringLiteral("the stored value is damaged: %1").arg(damaged->reason)};
    }
    const auto& sealed = std::get<SealedText>(parsed);
    for (const auto& store : stores_) {
        if (store->Name() != sealed.store) {
            continue;
        }
        const KeyLookup& lookup = Found(*store);
        if (!lookup.key) {
            return {std::nullopt, QStringLiteral("its key is not available: %1").arg(lookup.problem)};
        }
        if (std::optional<QString> text = Open(sealed.sealed, *lookup.key)) {
            return {std::move(text), {}};
        }
        return {std::nullopt, QStringLiteral("it does not decrypt with the key in the %1 store: it was changed, or "
                                             "the key was replaced since")
                                  .arg(sealed.store)};
    }
    return {std::nullopt,
            QStringLiteral("its key is in the %1 store, which this program does not use").arg(sealed.store)};
}

}  // namespace vantor::settings
