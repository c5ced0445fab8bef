// The key in a file of its own, for sessions without a usable Secret Service: 32 raw bytes,
// readable by the user alone. The file is refused (never read, never replaced) when it is not a
// regular file of the user's own with mode 0600 or stricter, or when its folder is open to
// writing by others, since either would let another account read or plant the key.
#pragma once

#include "settings/key_store.h"

#include <QString>

namespace vantor::settings {

class KeyFileStore final : public KeyStore {
public:
    explicit KeyFileStore(QString path);

    // $XDG_DATA_HOME/<company>/<program>.key (~/.local/share when XDG_DATA_HOME is not set).
    static QString DefaultPath(const QString& company, const QString& program);

    QString Name() const override;
    KeyLookup Find() override;
    KeyLookup FindOrCreate() override;

private:
    QString path_;
};

}  // namespace vantor::settings
