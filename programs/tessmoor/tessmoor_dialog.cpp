#include "tessmoor/tessmoor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "frame/about_box.h"
#include "frame/connection_dialog.h"
#include "frame/device_lines.h"
#include "frame/port_list_box.h"
#include "frame/user_dialogs.h"
#include "settings/settings_store.h"
#include "tessmoor/tessmoor_texts.h"
#include "vantor.h"

namespace vantor {

CTessmoorDlg::CTessmoorDlg(frame::UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun)
    : LoggingDialog(dialogs, store, std::move(portForThisRun)),
      sequences_({
          [this](const std::string& text) {
              NoteFailure(text);
              frame::ShowProblem(dialogs_, this, QString::fromUtf8(text));
          },
          [this](const std::string& text) { LogFailure(text); },
          [this] { ShowTargetInfo(); },
          [this](const std::string& result) {
              LogText("", 1);
              LogText(result, 0);
          },
          [this] { return Session().ReopenIfLost(); },
      })
{
    // A failed open is logged as one line here, unlike a failed step of a command.
    auto reports = LoggedPortReports([this](const std::string& text) { LogText(text, 1); });
    reports.adapterLine = [this](const QString& line) { adapterLine_ = line; };
    SetPortSession(std::move(reports));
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
    portList_ = MakePortList(IdPortList, 8, 270, 18, 50, 58, [this] { OnPortChange(); });
    portLabel->setBuddy(portList_);
    auto* clearLog = MakeCommand(IdClearLog, QStringLiteral("Clear Log"), 270, 36, 50, 14, [this] { ClearLog(); });
    auto* writeFile =
        MakeCommand(IdWriteFile, QStringLiteral("Write File..."), 270, 65, 50, 14, [this] { OnWriteFile(); });
    verifyBox_ = MakeCheck(IdVerify, QStringLiteral("With Verify  "), 270, 82, 50, 10);
    auto* verifyFile =
        MakeCommand(IdVerifyFile, QStringLiteral("Verify File..."), 270, 96, 50, 14, [this] { OnVerifyFile(); });
    auto* powerOff = MakeCommand(IdPowerOff, QStringLiteral("Power Off"), 270, 125, 50, 14, [this] { OnPowerOff(); });
    auto* reset =
        MakeCommand(IdResetTarget, QStringLiteral("Reset Target"), 270, 142, 50, 14, [this] { OnResetTarget(); });
    logView_ = MakeLogView(IdLogView, 7, 7, 254, 149);
    MakeHiddenOkCancel(229, 7, 229, 23);
    targetLabel_ = MakeLabel(IdTargetLine, QStringLiteral("n/a"), 7, 163, 153, 8);
    adapterLabel_ = MakeLabel(IdAdapterLine, QStringLiteral("n/a"), 170, 163, 150, 8);

    // The port list is never among them: a failed start recovers by choosing a port.
    SetCommandControls({writeFile, verifyFile, reset, clearLog, powerOff, verifyBox_});
}

void CTessmoorDlg::BindFields()
{
    ddx_.BindList(portList_, &fields_.port);
    ddx_.BindText(targetLabel_, &targetLine_);
    ddx_.BindText(adapterLabel_, &adapterLine_);
    ddx_.BindCheck(verifyBox_, &fields_.verify);
}

void CTessmoorDlg::OnInitDialog()
{
    StartWithLog(fields_, "MSP430 Flash Bootloader", TessmoorBannerLines());
}

void CTessmoorDlg::ShowAbout()
{
    frame::AboutBox about(this, QStringLiteral("About Tessmoor"), QStringLiteral(":/icons/tessmoor-about"),
                          QStringLiteral("Tessmoor Version %1").arg(QLatin1String(TessmoorVersion)), TessmoorAboutLine1,
                          TessmoorAboutLine2);
    about.exec();
}

int CTessmoorDlg::LoadSettings()
{
    LoadFields(fields_);
    return 1;
}

int CTessmoorDlg::SaveSettings()
{
    return SaveFields(fields_);
}

void CTessmoorDlg::OnDestroy()
{
    EndWithLog(fields_);
}

void CTessmoorDlg::OnPortChange()
{
    ChangePort(fields_);
}

void CTessmoorDlg::ShowTargetInfo()
{
    targetLine_ = frame::TargetLineFromLibrary();
    LogText(targetLine_.toStdString(), 0);
    if (const QString loader = frame::LoaderLineFromLibrary(); !loader.isEmpty()) {
        LogText("", 1);
        LogText(loader.toStdString(), 0);
    }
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
        RunOnTarget([&] { sequences_.WriteImage(image.path, image.fileType, fields_.verify); });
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
    RunOnTarget([this] {
        if (Session().ReopenIfLost())
            sequences_.CheckedResetTarget();
    });
}

void CTessmoorDlg::OnPowerOff()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    RunOnTarget([this] {
        if (Session().ReopenIfLost())
            sequences_.CheckedPowerOff();
    });
}

}  // namespace vantor
