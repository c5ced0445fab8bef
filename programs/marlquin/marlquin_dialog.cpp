#include "marlquin_dialog.h"

#include "about_dialog.h"
#include "marlquin_texts.h"
#include "settings_store.h"
#include "user_dialogs.h"

namespace vantor {

CMarlquinDlg::CMarlquinDlg(frame::UserDialogs& dialogs, frame::SettingsStore& settings, QString portOverride)
    : LoggingDialog(dialogs), settings_(settings), portOverride_(std::move(portOverride))
{
    setWindowTitle(QStringLiteral("MSP430 Flash Bootloader"));
    SetDialogSize(327, 292);
    CreateControls();
    BindFields();
    ConnectCommands();
    AddAboutEntry(QStringLiteral("&About Marlquin..."), [this] { ShowAbout(); });
}

CMarlquinDlg::~CMarlquinDlg()
{
    // A window destroyed without ending (a test, the application quitting) still stores its
    // settings and lets go of the port.
    RunShutdownOnce();
}

void CMarlquinDlg::OnInitDialog()
{
    ddx_.Show();
    LoadSettings();
    if (!portOverride_.isEmpty()) {
        storedPort_ = portName_;
        portName_ = portOverride_;
    }
    FillPortList();
    if (OpenEventLog() == 0)
        EnableCommands(0);
    WriteBanner("MSP430 Flash Bootloader", {BannerContactLines.begin(), BannerContactLines.end()});
    if (OpenBootloaderPort() == 0)
        EnableCommands(0);
    ddx_.Show();
}

void CMarlquinDlg::ShowAbout()
{
    CMarlquinAboutDlg about(this);
    about.exec();
}

bool CMarlquinDlg::CanClose()
{
    return ddx_.Take();
}

void CMarlquinDlg::OnDestroy()
{
    ddx_.Take();
    SaveSettings();
    CloseBootloaderPort();
    CloseEventLog();
}

}  // namespace vantor
