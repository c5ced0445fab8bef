#include "tessmoor_settings.h"

#include "device_lines.h"
#include "setting_keys.h"

namespace vantor {

namespace {

const frame::TextKey Port{QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("COM1")};
const frame::NumberKey Verify{QStringLiteral("Options"), QStringLiteral("Verify"), 1};
const frame::TextKey PatchFile{QStringLiteral("Options"), QStringLiteral("PatchFile"), frame::DefaultPatchFile()};

}  // namespace

void TessmoorSettings::Load(settings::SettingsStore& store)
{
    port = frame::Read(store, Port);
    verify = frame::Read(store, Verify);
    patchFile = frame::Read(store, PatchFile);
}

bool TessmoorSettings::Save(settings::SettingsStore& store) const
{
    frame::Write(store, Port, port);
    frame::Write(store, Verify, verify);
    frame::Write(store, PatchFile, patchFile);
    return store.Sync();
}

}  // namespace vantor
