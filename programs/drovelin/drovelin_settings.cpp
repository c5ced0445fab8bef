#include "drovelin/drovelin_settings.h"

#include "frame/setting_keys.h"

namespace vantor {

namespace {

const frame::NumberKey VerifyWrites{QStringLiteral("Options"), QStringLiteral("VerifyWrites"), 1};

}  // namespace

void DrovelinSettings::Load(settings::SettingsStore& store)
{
    port = frame::Read(store, frame::PortKey);
    verify = frame::Read(store, VerifyWrites);
    patchFile = frame::Read(store, frame::PatchFileKey);
}

bool DrovelinSettings::Save(settings::SettingsStore& store) const
{
    frame::Write(store, frame::PortKey, port);
    frame::Write(store, VerifyWrites, verify);
    frame::Write(store, frame::PatchFileKey, patchFile);
    return store.Sync();
}

}  // namespace vantor
