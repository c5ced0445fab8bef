// The nine settings, read at start-up and written when the window goes, in the same order.
#include "marlquin_dialog.h"
#include "device_lines.h"
#include "settings_store.h"

namespace vantor {

namespace {

const QString Options = QStringLiteral("Options");
const QString TxRx = QStringLiteral("TxRx");

}  // namespace

int CMarlquinDlg::LoadSettings()
{
    portName_ = settings_.ReadString(Options, QStringLiteral("Port"), QStringLiteral("COM1"));
    patchFile_ = settings_.ReadString(Options, QStringLiteral("PatchFile"), frame::DefaultPatchFile());
    verify_ = settings_.ReadInt(Options, QStringLiteral("Verify"), 1);
    password0_ = settings_.ReadProtected(TxRx, QStringLiteral("Password0"), QString());
    password1_ = settings_.ReadProtected(TxRx, QStringLiteral("Password1"), QString());
    transmitData_ = settings_.ReadString(TxRx, QStringLiteral("WriteData"), QStringLiteral("FF"));
    receiveData_ = settings_.ReadString(TxRx, QStringLiteral("ReadData"), QStringLiteral("00"));
    startAddress_ = settings_.ReadString(TxRx, QStringLiteral("Address"), QStringLiteral("0200"));
    byteCount_ = settings_.ReadInt(TxRx, QStringLiteral("Count"), 1);
    return 1;
}

int CMarlquinDlg::SaveSettings()
{
    // A port given on the command line is for that run only: unless the user chose another one
    // in the list, the stored choice stays.
    const bool overridden = !portOverride_.isEmpty() && portName_ == portOverride_;
    settings_.WriteString(Options, QStringLiteral("Port"), overridden ? storedPort_ : portName_);
    settings_.WriteString(Options, QStringLiteral("PatchFile"), patchFile_);
    settings_.WriteInt(Options, QStringLiteral("Verify"), verify_);
    settings_.WriteProtected(TxRx, QStringLiteral("Password0"), password0_);
    settings_.WriteProtected(TxRx, QStringLiteral("Password1"), password1_);
    settings_.WriteString(TxRx, QStringLiteral("WriteData"), transmitData_);
    settings_.WriteString(TxRx, QStringLiteral("ReadData"), receiveData_);
    settings_.WriteString(TxRx, QStringLiteral("Address"), startAddress_);
    settings_.WriteInt(TxRx, QStringLiteral("Count"), byteCount_);
    settings_.Sync();
    return 1;
}

}  // namespace vantor
