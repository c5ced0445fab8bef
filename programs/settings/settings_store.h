// The per-user settings of one program: an INI file under the company key and the program's name
// ($XDG_CONFIG_HOME/<company>/<program>.conf), one group per section, defaults applied on read.
// Protected values (passwords) are stored encrypted for the user; a clear value written by an
// earlier version is read unchanged. How they look in the file: protected_text.h; where the key
// lives: key_store.h and default_key_stores.h.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vantor::settings {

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
    // The clear text of a protected value; the fallback when there is none. When a value is
    // stored but cannot be read (its key is gone or out of reach, or the value is damaged), the
    // fallback is returned, a line goes to Problems, and the key is marked unreadable (see
    // WriteProtected).
    QString ReadProtected(const QString& section, const QString& key, const QString& fallback);

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInt(const QString& section, const QString& key, int value);
    // Stores the value protected. A stored value that ReadProtected found unreadable is kept in
    // the file exactly as it is while the value written equals the fallback ReadProtected returned
    // for it: that is a program saving back what it was handed, not the user's choice, and the key
    // may be within reach again on the next run. Any other value replaces it. A value that cannot
    // be protected is not stored at all (the old one is removed), and a line goes to Problems.
    void WriteProtected(const QString& section, const QString& key, const QString& value);
    // True while the stored value of a protected key is unreadable and kept as it is.
    bool Unreadable(const QString& section, const QString& key) const;
    // Removes a stored value, readable or not: how a program discards an unreadable value on
    // purpose, for instance when the user empties a field whose fallback was empty already.
    void Remove(const QString& section, const QString& key);

    // Puts everything on disk; false when that failed, with a line in Problems that names the
    // settings file and the reason. After one failure, every later Sync of this object returns
    // false as well.
    bool Sync();
    QString FilePath() const;

    // Why protected values could not be read (the fallback was returned) or written (nothing was
    // stored), and why the settings could not be saved, one line each, for the program's log.
    // Each names the key or the file; none holds a key or a clear value.
    QStringList Problems() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vantor::settings
