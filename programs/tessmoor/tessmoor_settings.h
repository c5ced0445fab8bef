// Tessmoor's settings: read once when the window starts, written once when it goes.
#pragma once

#include <QString>

namespace vantor {

namespace settings {
class SettingsStore;
}

struct TessmoorSettings {
    QString port;
    int verify = 1;
    QString patchFile;

    void Load(settings::SettingsStore& store);
    // False when the settings file could not be written (the store's problems say why).
    bool Save(settings::SettingsStore& store) const;
};

}  // namespace vantor
