#include "tessmoor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "about_box.h"
#include "device_lines.h"
#include "port_list.h"
#include "settings_store.h"
#include "user_dialogs.h"
#include "vantor.h"

namespace vantor {

namespace {

const QString Options = QStringLiteral("Options");

const std::vector<std::string> BannerLines = {
    "Quorvane Tessmoor 1.2.0, write and verify for the MSP430 bootstrap loader",
    "Write File... erases, unlocks, writes and powers down; Verify File... checks a board",
    "Manual: man vantor (the command-line programmer shares the library)",
    "About: F1, or the window's context menu",
};

}  // namespace

CTessmoorDlg::CTessmoorDlg(frame::UserDialogs& dialogs, frame::SettingsStore& settings, QString portOverride)
    : LoggingDialog(dialogs), settings_(settings), portOverride_(std::move(portOverride)),
      sequences_({
          [this](const std::string& text) { frame::ShowProblem(dialogs_, this, QString::fromUtf8(text)); },
          [this](const std::string& text) { LogFailure(text); },
          [this] { ShowTargetInfo(); },
          [this](const std::string& result) {
              LogText("", 1);
              LogText(result, 0);
          },
      })
{
    setWindowTitle(QStringLiteral("MSP430 Flash Bootloader"));
    SetDialogSize(327, 178);
    CreateControls();
    BindFields();
    AddAboutEntry(QStringLiteral("&About Tessmoor..."), [this] { ShowAbout(); });
}

CTessmoorDlg::~CTessmoorDlg()
{
    RunShutdownOnce();
}

void CTessmoorDlg::CreateControls()
{
    auto* portLabel = MakeLabel(0, QStringLiteral("Serial Port  "), 270, 7, 35, 8);
    portList_ = MakeList(1005, QStringLiteral("Serial Port"), 270, 18, 50, 58);
    portLabel->setBuddy(portList_);
    auto* clearLog = MakeButton(1000, QStringLiteral("Clear Log"), 270, 36, 50, 14);
    auto* writeFile = MakeButton(1016, QStringLiteral("Write File..."), 270, 65, 50, 14);
    verifyBox_ = MakeCheck(1024, QStringLiteral("With Verify  "), 270, 82, 50, 10);
    auto* verifyFile = MakeButton(1018, QStringLiteral("Verify File..."), 270, 96, 50, 14);
    auto* powerOff = MakeButton(1023, QStringLiteral("Power Off"), 270, 125, 50, 14);
    auto* reset = MakeButton(1020, QStringLiteral("Reset Target"), 270, 142, 50, 14);
    logView_ = MakeLogView(1001, 7, 7, 254, 149);
    MakeHiddenOkCancel(229, 7, 229, 23);
    targetLabel_ = MakeLabel(1019, QStringLiteral("n/a"), 7, 163, 153, 8);
    adapterLabel_ = MakeLabel(1021, QStringLiteral("n/a"), 170, 163, 150, 8);

    portList_->addItems(frame::ComPorts(8));
    connect(portList_, &QComboBox::activated, this, [this] { OnPortSelected(portList_, [this] { OnPortChange(); }); });
    connect(clearLog, &QPushButton::clicked, this, [this] { ClearLog(); });
    connect(writeFile, &QPushButton::clicked, this, [this] { OnWriteFile(); });
    connect(verifyFile, &QPushButton::clicked, this, [this] { OnVerifyFile(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnResetTarget(); });
    connect(powerOff, &QPushButton::clicked, this, [this] { OnPowerOff(); });
    // The port list is never among them: a failed start recovers by choosing a port.
    SetCommandControls({writeFile, verifyFile, reset, clearLog, powerOff, verifyBox_});
}

void CTessmoorDlg::BindFields()
{
    ddx_.BindList(portList_, &portName_);
    ddx_.BindText(targetLabel_, &targetLine_);
    ddx_.BindText(adapterLabel_, &adapterLine_);
    ddx_.BindCheck(verifyBox_, &verify_);
}

void CTessmoorDlg::OnInitDialog()
{
    ddx_.Show();
    LoadSettings();
    if (!portOverride_.isEmpty()) {
        storedPort_ = portName_;
        portName_ = portOverride_;
    }
    portList_->clear();
    portList_->addItems(frame::PortChoices(frame::ComPorts(8), frame::MachinePorts(), portName_));
    if (OpenEventLog() == 0)
        EnableCommands(0);
    WriteBanner("MSP430 Flash Bootloader", BannerLines);
    if (OpenBootloaderPort() == 0)
        EnableCommands(0);
    ddx_.Show();
}

void CTessmoorDlg::ShowAbout()
{
    frame::AboutBox about(this, QStringLiteral("About Tessmoor"), QStringLiteral(":/icons/tessmoor-about"),
                          QStringLiteral("Tessmoor Version %1").arg(QLatin1String(TessmoorVersion)),
                          QStringLiteral("Quorvane MSP430 flash tools"),
                          QStringLiteral("Write and verify through the ROM bootstrap loader"));
    about.exec();
}

int CTessmoorDlg::LoadSettings()
{
    portName_ = settings_.ReadString(Options, QStringLiteral("Port"), QStringLiteral("COM1"));
    verify_ = settings_.ReadInt(Options, QStringLiteral("Verify"), 1);
    patchFile_ = settings_.ReadString(Options, QStringLiteral("PatchFile"), frame::DefaultPatchFile());
    return 1;
}

int CTessmoorDlg::SaveSettings()
{
    const bool overridden = !portOverride_.isEmpty() && portName_ == portOverride_;
    settings_.WriteString(Options, QStringLiteral("Port"), overridden ? storedPort_ : portName_);
    settings_.WriteInt(Options, QStringLiteral("Verify"), verify_);
    settings_.WriteString(Options, QStringLiteral("PatchFile"), patchFile_);
    settings_.Sync();
    return 1;
}

bool CTessmoorDlg::CanClose()
{
    return ddx_.Take();
}

void CTessmoorDlg::OnDestroy()
{
    ddx_.Take();
    SaveSettings();
    CloseBootloaderPort();
    CloseEventLog();
}

// A failed open is logged as one line here, unlike a failed step of a command.
void CTessmoorDlg::LogOpenFailure(const std::string& text)
{
    LogText(text, 1);
}

void CTessmoorDlg::ShowTargetInfo()
{
    targetLine_ = frame::TargetLineFromLibrary();
    LogText(targetLine_.toStdString(), 0);
}

bool CTessmoorDlg::ChooseImage(ImageChoice& choice)
{
    if (IsOpen_VANTOR() == 0)
        return false;
    const auto image = PromptForImage(false);
    if (!image)
        return false;
    ddx_.Take();
    choice = *image;
    return choice.fileType != 0;
}

void CTessmoorDlg::RunOnTarget(const std::function<void()>& steps)
{
    EnableCommands(0);
    steps();
    EnableCommands(1);
    ddx_.Show();
}

void CTessmoorDlg::OnWriteFile()
{
    frame::CommandGuard::Scope running(Guard());
    ImageChoice image;
    if (ChooseImage(image))
        RunOnTarget([&] { sequences_.WriteImage(image.path, image.fileType, verify_); });
}

void CTessmoorDlg::OnVerifyFile()
{
    frame::CommandGuard::Scope running(Guard());
    ImageChoice image;
    if (ChooseImage(image))
        RunOnTarget([&] { sequences_.VerifyImage(image.path, image.fileType); });
}

void CTessmoorDlg::OnResetTarget()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    RunOnTarget([this] { sequences_.CheckedResetTarget(); });
}

void CTessmoorDlg::OnPowerOff()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    RunOnTarget([this] { sequences_.CheckedPowerOff(); });
}

}  // namespace vantor
