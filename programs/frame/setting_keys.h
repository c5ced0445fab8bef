// A program's settings declared once: each key with its section and its default on one line,
// read with the default applied and written back under the same name.
#pragma once

#include <QString>

#include "frame/device_lines.h"
#include "settings/settings_store.h"

namespace vantor::frame {

struct TextKey {
    QString section;
    QString key;
    QString fallback;
};

struct NumberKey {
    QString section;
    QString key;
    int fallback;
};

// A text kept encrypted for the user (a password).
struct SecretKey {
    QString section;
    QString key;
    QString fallback;
};

// The keys every program keeps under the same names: the serial port and the patch file.
inline const TextKey PortKey{QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("COM1")};
inline const TextKey PatchFileKey{QStringLiteral("Options"), QStringLiteral("PatchFile"), DefaultPatchFile()};
// How the board is reached (connection_dialog.h), in the command-line programmer's words; stored
// only once the user has chosen, so a program that was never told keeps the adapter.
inline const TextKey WiringKey{QStringLiteral("Connection"), QStringLiteral("Wiring"), QStringLiteral("adapter")};
inline const TextKey LoaderFamilyKey{QStringLiteral("Connection"), QStringLiteral("LoaderFamily"),
                                     QStringLiteral("auto")};

inline QString Read(settings::SettingsStore& store, const TextKey& key)
{
    return store.ReadString(key.section, key.key, key.fallback);
}

inline int Read(settings::SettingsStore& store, const NumberKey& key)
{
    return store.ReadInt(key.section, key.key, key.fallback);
}

inline QString Read(settings::SettingsStore& store, const SecretKey& key)
{
    return store.ReadProtected(key.section, key.key, key.fallback);
}

inline void Write(settings::SettingsStore& store, const TextKey& key, const QString& value)
{
    store.WriteString(key.section, key.key, value);
}

inline void Write(settings::SettingsStore& store, const NumberKey& key, int value)
{
    store.WriteInt(key.section, key.key, value);
}

inline void Write(settings::SettingsStore& store, const SecretKey& key, const QString& value)
{
    store.WriteProtected(key.section, key.key, value);
}

}  // namespace vantor::frame
