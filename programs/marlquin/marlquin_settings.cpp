#include "marlquin/marlquin_settings.h"

#include "frame/setting_keys.h"

namespace vantor {

namespace {

const QString Options = QStringLiteral("Options");
const QString TxRx = QStringLiteral("TxRx");

const frame::NumberKey Verify{Options, QStringLiteral("Verify"), 1};
const frame::SecretKey Password0{TxRx, QStringLiteral("Password0"), QString()};
const frame::SecretKey Password1{TxRx, QStringLiteral("Password1"), QString()};
const frame::TextKey WriteData{TxRx, QStringLiteral("WriteData"), QStringLiteral("FF")};
const frame::TextKey ReadData{TxRx, QStringLiteral("ReadData"), QStringLiteral("00")};
const frame::TextKey Address{TxRx, QStringLiteral("Address"), QStringLiteral("0200")};
const frame::NumberKey Count{TxRx, QStringLiteral("Count"), 1};

}  // namespace

void MarlquinSettings::Load(settings::SettingsStore& store)
{
    port = frame::Read(store, frame::PortKey);
    patchFile = frame::Read(store, frame::PatchFileKey);
    verify = frame::Read(store, Verify);
    password0 = frame::Read(store, Password0);
    password1 = frame::Read(store, Password1);
    transmitData = frame::Read(store, WriteData);
    receiveData = frame::Read(store, ReadData);
    startAddress = frame::Read(store, Address);
    byteCount = frame::Read(store, Count);
}

bool MarlquinSettings::Save(settings::SettingsStore& store) const
{
    frame::Write(store, frame::PortKey, port);
    frame::Write(store, frame::PatchFileKey, patchFile);
    frame::Write(store, Verify, verify);
    frame::Write(store, Password0, password0);
    frame::Write(store, Password1, password1);
    frame::Write(store, WriteData, transmitData);
    frame::Write(store, ReadData, receiveData);
    frame::Write(store, Address, startAddress);
    frame::Write(store, Count, byteCount);
    return store.Sync();
}

}  // namespace vantor
