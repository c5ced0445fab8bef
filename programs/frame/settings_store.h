// The per-user settings of one program: an INI file under the company key and the program's name
// ($XDG_CONFIG_HOME/<company>/<program>.conf), one group per section, defaults applied on read.
// Protected values (passwords) are stored encrypted for the user; a clear value written by an
// earlier version is read unchanged. How they look in the file: protected_text.h; where the key
// lives: key_store.h.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vantor::frame {

class KeyStore;

class SettingsStore {
public:
    // Keys of protected values in the desktop's Secret Service, else in the key file.
    SettingsStore(const QString& company, const QString& program);
    // Keys in the given stores: the first that yields a key protects new values; a stored value
    // is opened by the store whose name it carries.
    SettingsStore(const QString& company, const QString& program, std::vector<std::unique_ptr<KeyStore>> keyStores);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString ReadString(const QString& section, const QString& key, const QString& fallback);
    int ReadInt(const QString& section, const QString& key, int fallback);
    QString ReadProtected(const QString& section, const QString& key, const QString& fallback);

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInt(const QString& section, const QString& key, int value);
    void WriteProtected(const QString& section, const QString& key, const QString& value);

    // Puts everything on disk; false when that failed (see FilePath for where).
    bool Sync();
    QString FilePath() const;

    // Why protected values could not be read (the fallback was returned) or written (nothing was
    // stored), one line each, for the program's log. Holds neither keys nor clear values.
    QStringList Problems() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vantor::frame
