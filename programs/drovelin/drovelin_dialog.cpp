#include "drovelin/drovelin_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "drovelin/drovelin_texts.h"
#include "frame/about_box.h"
#include "frame/connection_dialog.h"
#include "frame/device_lines.h"
#include "frame/port_list_box.h"
#include "frame/user_dialogs.h"
#include "settings/settings_store.h"
#include "vantor.h"

namespace vantor {

QString ProgressStatusText(int32_t operation)
{
    switch (operation) {
    case ProgressInitializeTarget: return QStringLiteral("Initializing target");
    case ProgressResetTarget: return QStringLiteral("Resetting target");
    case ProgressWriteFile: return QStringLiteral("Writing file");
    case ProgressReadFile: return QStringLiteral("Reading file");
    case ProgressVerifyFile: return QStringLiteral("Verifying file");
    default: return {};
    }
}

CDrovelinDlg::CDrovelinDlg(frame::UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun)
    : ProgramDialog(dialogs, store, std::move(portForThisRun)),
      sequences_({
          [this](const std::string& text) { ShowError(text); },
          [](const std::string&) {},
          [this] { ShowTargetInfo(); },
          [](const std::string&) {},
          [this] { return Session().ReopenIfLost(); },
      })
{
    // No log: every report is a box, and the log's texts go nowhere.
    SetPortSession({
        [this](const std::string& text) { ShowError(text); },
        {},
        [](const std::string&, int) {},
        [] {},
        [this](const QString& line) { adapterLine_ = line; },
    });
    setWindowTitle(QStringLiteral("Drovelin"));
    SetDialogSize(214, 151);
    CreateControls();
    BindFields();
    AddAboutEntry(QStringLiteral("&About Drovelin..."), [this] { ShowAbout(); });
}

CDrovelinDlg::~CDrovelinDlg()
{
    RunShutdownOnce();
}

void CDrovelinDlg::CreateControls()
{
    auto* portLabel = MakeLabel(0, QStringLiteral("Serial Port  "), 7, 7, 35, 8);
    portList_ = MakePortList(IdPortList, 4, 7, 18, 50, 58, [this] { OnPortChange(); });
    portLabel->setBuddy(portList_);
    auto* writeFile =
        MakeCommand(IdWriteFile, QStringLiteral("Write File..."), 82, 24, 50, 14, [this] { OnWriteFile(); });
    verifyBox_ = MakeCheck(IdVerify, QStringLiteral("With Verify  "), 82, 41, 50, 10);
    auto* verifyFile =
        MakeCommand(IdVerifyFile, QStringLiteral("Verify File..."), 82, 55, 50, 14, [this] { OnVerifyFile(); });
    auto* powerOff = MakeCommand(IdPowerOff, QStringLiteral("Power Off"), 7, 38, 50, 14, [this] { OnPowerOff(); });
    auto* reset =
        MakeCommand(IdResetTarget, QStringLiteral("Reset Target"), 7, 55, 50, 14, [this] { OnResetTarget(); });
    targetLabel_ = MakeLabel(IdTargetLine, QStringLiteral("n/a"), 7, 101, 200, 8);
    adapterLabel_ = MakeLabel(IdAdapterLine, QStringLiteral("n/a"), 7, 89, 200, 8);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("id%1").arg(IdProgress));
    progress_->setAccessibleName(QStringLiteral("Progress"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    units_.Place(progress_, 7, 132, 200, 12);
    status_ = MakeEdit(IdStatus, QStringLiteral("Status"), {}, 7, 115, 200, 12);
    status_->setReadOnly(true);
    libraryLabel_ = MakeLabel(IdLibraryLine, QStringLiteral("n/a"), 7, 78, 200, 8);

    SetCommandControls({writeFile, verifyFile, reset, powerOff, verifyBox_});
}

void CDrovelinDlg::BindFields()
{
    ddx_.BindList(portList_, &fields_.port);
    ddx_.BindText(targetLabel_, &targetLine_);
    ddx_.BindText(adapterLabel_, &adapterLine_);
    ddx_.BindCheck(verifyBox_, &fields_.verify);
    ddx_.BindText(libraryLabel_, &libraryLine_);
}

void CDrovelinDlg::OnInitDialog()
{
    StartDialog(fields_,
                [this] { libraryLine_ = QStringLiteral("DLL v. %1").arg(QString::fromUtf8(GetVersion_VANTOR())); });
}

void CDrovelinDlg::ShowAbout()
{
    frame::AboutBox about(this, QStringLiteral("About Drovelin"), QStringLiteral(":/icons/32/drovelin.png"),
                          QStringLiteral("Drovelin Version %1").arg(QLatin1String(DrovelinVersion)), DrovelinAboutLine);
    about.exec();
}

int CDrovelinDlg::LoadSettings()
{
    LoadFields(fields_);
    return 1;
}

int CDrovelinDlg::SaveSettings()
{
    return SaveFields(fields_);
}

void CDrovelinDlg::TellSettingsProblems()
{
    const QStringList problems = NewSettingsProblems();
    if (!problems.isEmpty())
        ShowError(problems.join(QLatin1Char('\n')).toStdString());
}

void CDrovelinDlg::ShowError(const std::string& text)
{
    NoteFailure(text);
    frame::ShowProblem(dialogs_, this, QString::fromUtf8(text));
}

void CDrovelinDlg::OnPortChange()
{
    ChangePort(fields_);
}

void CDrovelinDlg::OnCommandsEnabled(int /*enable*/)
{
    progress_->setValue(0);
    progress_->setRange(0, 100);
}

void CDrovelinDlg::SetStatus(const QString& text)
{
    status_->setText(text);
    status_->repaint();
}

void CDrovelinDlg::OnLibraryNotify(int32_t kind, const void* record)
{
    if (record == nullptr)
        return;
    if (kind == NotifyText) {
        const auto* text = static_cast<const NotifyTextRecord*>(record);
        if (text->text != nullptr && text->text[0] != '\0')
            SetStatus(QString::fromUtf8(text->text));
    } else if (kind == NotifyProgress) {
        const auto* progress = static_cast<const NotifyProgressRecord*>(record);
        const QString status = ProgressStatusText(progress->operation);
        SetStatus(status.isEmpty() ? status_->text() : status);
        // The range first: a bar refuses a position outside its present range.
        progress_->setRange(0, progress->range & 0xFFFF);
        progress_->setValue(progress->position);
    }
}

void CDrovelinDlg::ShowTargetInfo()
{
    ddx_.Take();
    targetLine_ = frame::TargetLineFromLibrary();
    ddx_.Show();
    // No log here: the status box says which loader the board has, until the next step's report.
    if (const QString loader = frame::LoaderLineFromLibrary(); !loader.isEmpty())
        SetStatus(loader);
}

bool CDrovelinDlg::ChooseImage(ImageChoice& choice)
{
    if (IsOpen_VANTOR() == 0)
        return false;
    const auto image = PromptForImage(false, imageFolder_);
    if (!image)
        return false;
    imageFolder_ = QFileInfo(image->path).absolutePath();
    ddx_.Take();
    choice = *image;
    return choice.fileType != 0;
}

void CDrovelinDlg::RunOnTarget(const std::function<void()>& steps)
{
    EnableCommands(0);
    steps();
    EnableCommands(1);
}

void CDrovelinDlg::OnWriteFile()
{
    frame::CommandGuard::Scope running(Guard());
    ImageChoice image;
    if (ChooseImage(image))
        RunOnTarget([&] { sequences_.WriteImage(image.path, image.fileType, fields_.verify); });
}

void CDrovelinDlg::OnVerifyFile()
{
    frame::CommandGuard::Scope running(Guard());
    ImageChoice image;
    if (ChooseImage(image))
        RunOnTarget([&] { sequences_.VerifyImage(image.path, image.fileType); });
}

void CDrovelinDlg::OnResetTarget()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    RunOnTarget([this] {
        if (Session().ReopenIfLost())
            sequences_.CheckedResetTarget();
    });
}

void CDrovelinDlg::OnPowerOff()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    RunOnTarget([this] {
        if (Session().ReopenIfLost())
            sequences_.CheckedPowerOff();
    });
}

void CDrovelinDlg::OnDestroy()
{
    ddx_.Take();
    Session().Close();
    SaveSettings();
}

}  // namespace vantor
