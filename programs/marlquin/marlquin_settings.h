// Marlquin's nine settings: read once when the window starts, written once when it goes, in the
// same order. The two password texts are kept encrypted for the user; one that cannot be read now
// (its key is unavailable) stays in the file as it was until the user types a new one.
#pragma once

#include <QString>

namespace vantor {

namespace settings {
class SettingsStore;
}

struct MarlquinSettings {
    QString port;
    QString patchFile;
    int verify = 1;
    QString password0;
    QString password1;
    QString transmitData;
    QString receiveData;
    QString startAddress;
    int byteCount = 1;

    void Load(settings::SettingsStore& store);
    // False when the settings file could not be written (the store's problems say why).
    bool Save(settings::SettingsStore& store) const;
};

}  // namespace vantor
