#include "tessmoor/tessmoor_settings.h"

#include "frame/setting_keys.h"

namespace vantor {

namespace {

const frame::NumberKey Verify{QStringLiteral("Options"), QStringLiteral("Verify"), 1};

}  // namespace

void TessmoorSettings::Load(settings::SettingsStore& store)
{
    port = frame::Read(store, frame::PortKey);
    verify = frame::Read(store, Verify);
    patchFile = frame::Read(store, frame::PatchFileKey);
}

bool TessmoorSettings::Save(settings::SettingsStore& store) const
{
    frame::Write(store, frame::PortKey, port);
    frame::Write(store, Verify, verify);
    frame::Write(store, frame::PatchFileKey, patchFile);
    return store.Sync();
}

}  // namespace vantor
