#include "drovelin_settings.h"

#include "device_lines.h"
#include "setting_keys.h"

namespace vantor {

namespace {

const frame::TextKey Port{QStringLiteral("Options"), QStringLiteral("Port"), QStringLiteral("COM1")};
const frame::NumberKey VerifyWrites{QStringLiteral("Options"), QStringLiteral("VerifyWrites"), 1};
const frame::TextKey PatchFile{QStringLiteral("Options"), QStringLiteral("PatchFile"), frame::DefaultPatchFile()};

}  // namespace

void DrovelinSettings::Load(settings::SettingsStore& store)
{
    port = frame::Read(store, Port);
    verify = frame::Read(store, VerifyWrites);
    patchFile = frame::Read(store, PatchFile);
}

bool DrovelinSettings::Save(settings::SettingsStore& store) const
{
    frame::Write(store, Port, port);
    frame::Write(store, VerifyWrites, verify);
    frame::Write(store, PatchFile, patchFile);
    return store.Sync();
}

}  // namespace vantor
