#include "marlquin/marlquin_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "frame/port_list_box.h"
#include "frame/user_dialogs.h"
#include "marlquin/about_dialog.h"
#include "marlquin/marlquin_texts.h"
#include "settings/settings_store.h"

namespace vantor {

CMarlquinDlg::CMarlquinDlg(frame::UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun)
    : LoggingDialog(dialogs, store, std::move(portForThisRun))
{
    auto reports = LoggedPortReports();
    reports.adapterLine = [this](const QString& line) { adapterLine_ = line; };
    SetPortSession(std::move(reports));
    setWindowTitle(QStringLiteral("MSP430 Flash Bootloader"));
    SetDialogSize(327, 292);
    CreateControls();
    BindFields();
    AddAboutEntry(QStringLiteral("&About Marlquin..."), [this] { ShowAbout(); });
}

CMarlquinDlg::~CMarlquinDlg()
{
    // A window destroyed without ending (a test, the application quitting) still stores its
    // settings and lets go of the port.
    RunShutdownOnce();
}

// The controls at their places in dialog units, created in tab order.
void CMarlquinDlg::CreateControls()
{
    const frame::EditStyle upper{.upperCase = true};
    auto* portLabel = MakeLabel(0, QStringLiteral("Serial Port  "), 270, 7, 35, 8);
    portList_ = MakePortList(IdPortList, 8, 270, 18, 50, 58, [this] { OnPortChange(); });
    portLabel->setBuddy(portList_);
    logView_ = MakeLogView(IdLogView, 7, 7, 254, 149);
    MakeHiddenOkCancel(229, 7, 229, 23);
    auto* clearLog = MakeCommand(IdClearLog, QStringLiteral("Clear Log"), 270, 36, 50, 14, [this] { ClearLog(); });
    auto* powerOff = MakeCommand(IdPowerOff, QStringLiteral("Power Off"), 270, 88, 50, 14, [this] { OnPowerOff(); });
    auto* seize =
        MakeCommand(IdSeizeTarget, QStringLiteral("Seize Target"), 270, 106, 50, 14, [this] { OnSeizeTarget(); });
    auto* massErase =
        MakeCommand(IdMassErase, QStringLiteral("Mass Erase"), 270, 124, 50, 14, [this] { OnMassErase(); });
    auto* reset =
        MakeCommand(IdResetTarget, QStringLiteral("Reset Target"), 270, 142, 50, 14, [this] { OnResetTarget(); });
    MakeLabel(0, QStringLiteral("Password (32 bytes)  "), 7, 160, 73, 8);
    MakeLabel(0, QStringLiteral("00-0F "), 7, 172, 19, 8);
    password0Edit_ = MakeEdit(IdPassword0, QStringLiteral("Password 00-0F"), upper, 28, 170, 200, 12);
    MakeLabel(0, QStringLiteral("10-1F "), 7, 184, 19, 8);
    password1Edit_ = MakeEdit(IdPassword1, QStringLiteral("Password 10-1F"), upper, 28, 182, 200, 12);
    auto* fromImage =
        MakeCommand(IdPasswordFromImage, QStringLiteral("..."), 229, 170, 15, 24, [this] { OnPasswordFromImage(); });
    auto* erased =
        MakeCommand(IdErasedPassword, QStringLiteral("FF"), 244, 170, 15, 24, [this] { OnErasedPassword(); });
    auto* resend = MakeCommand(IdResend, QStringLiteral("Resend"), 270, 175, 50, 14, [this] { OnResend(); });
    MakeLabel(0, QStringLiteral("Transmit Data:  "), 7, 200, 58, 8);
    transmitEdit_ = MakeEdit(IdTransmitData, QStringLiteral("Transmit Data"), {}, 7, 210, 254, 12);
    auto* write = MakeCommand(IdWrite, QStringLiteral("Write"), 270, 209, 50, 14, [this] { OnWrite(); });
    MakeLabel(0, QStringLiteral("Receive Data:  "), 7, 226, 58, 8);
    receiveEdit_ = MakeEdit(IdReceiveData, QStringLiteral("Receive Data"), {}, 7, 236, 254, 12);
    receiveEdit_->setReadOnly(true);
    auto* read = MakeCommand(IdRead, QStringLiteral("Read"), 270, 235, 50, 14, [this] { OnRead(); });
    MakeLabel(0, QStringLiteral("Start Address: "), 65, 256, 50, 8);
    addressEdit_ = MakeEdit(IdStartAddress, QStringLiteral("Start Address"), upper, 117, 254, 24, 12);
    MakeLabel(0, QStringLiteral("Byte Count:  "), 147, 256, 38, 8);
    countEdit_ =
        MakeEdit(IdByteCount, QStringLiteral("Byte Count"), {.upperCase = true, .digitsOnly = true}, 186, 254, 24, 12);
    targetLabel_ = MakeLabel(IdTargetLine, QStringLiteral("n/a"), 217, 251, 108, 8);
    auto* writeFile =
        MakeCommand(IdWriteFile, QStringLiteral("Write File..."), 7, 271, 50, 14, [this] { OnWriteFile(); });
    auto* readFile = MakeCommand(IdReadFile, QStringLiteral("Read File..."), 69, 271, 50, 14, [this] { OnReadFile(); });
    auto* verifyFile =
        MakeCommand(IdVerifyFile, QStringLiteral("Verify File..."), 131, 271, 50, 14, [this] { OnVerifyFile(); });
    auto* eraseSector =
        MakeCommand(IdEraseSector, QStringLiteral("Erase Sector"), 211, 271, 50, 14, [this] { OnEraseSector(); });
    auto* loadPc = MakeCommand(IdLoadPc, QStringLiteral("Load PC"), 270, 271, 50, 14, [this] { OnLoadPc(); });
    adapterLabel_ = MakeLabel(IdAdapterLine, QStringLiteral("n/a"), 217, 260, 108, 8);
    verifyBox_ = MakeCheck(IdVerify, QStringLiteral("Verify Writes  "), 7, 255, 57, 10);

    SetCommandControls({write,          read,           fromImage,  massErase,    resend,      erased,
                        writeFile,      readFile,       verifyFile, loadPc,       eraseSector, seize,
                        reset,          clearLog,       powerOff,   addressEdit_, countEdit_,  transmitEdit_,
                        password0Edit_, password1Edit_, portList_,  verifyBox_});
}

void CMarlquinDlg::BindFields()
{
    ddx_.BindList(portList_, &fields_.port);
    ddx_.BindText(password0Edit_, &fields_.password0);
    ddx_.BindText(password1Edit_, &fields_.password1);
    ddx_.BindText(addressEdit_, &fields_.startAddress, &addressDigits_);
    ddx_.BindText(receiveEdit_, &fields_.receiveData);
    ddx_.BindText(transmitEdit_, &fields_.transmitData);
    ddx_.BindNumber(countEdit_, &fields_.byteCount, 1, 65536);
    ddx_.BindText(targetLabel_, &targetLine_);
    ddx_.BindText(adapterLabel_, &adapterLine_);
    ddx_.BindCheck(verifyBox_, &fields_.verify);
}

void CMarlquinDlg::OnInitDialog()
{
    StartWithLog(fields_, "MSP430 Flash Bootloader", MarlquinBannerLines());
}

void CMarlquinDlg::ShowAbout()
{
    CMarlquinAboutDlg about(this);
    about.exec();
}

int CMarlquinDlg::LoadSettings()
{
    LoadFields(fields_);
    return 1;
}

int CMarlquinDlg::SaveSettings()
{
    return SaveFields(fields_);
}

void CMarlquinDlg::OnPortChange()
{
    ChangePort(fields_);
}

void CMarlquinDlg::OnConnectionChanged()
{
    addressDigits_ = CurrentConnection().Applied() == VantorLoaderFamilyRom ? 4 : 6;
}

void CMarlquinDlg::OnDestroy()
{
    EndWithLog(fields_);
}

}  // namespace vantor
