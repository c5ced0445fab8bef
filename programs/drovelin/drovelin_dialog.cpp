#include "drovelin_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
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

}  // namespace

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

CDrovelinDlg::CDrovelinDlg(frame::UserDialogs& dialogs, frame::SettingsStore& settings, QString portOverride)
    : ProgramDialog(dialogs), settings_(settings), portOverride_(std::move(portOverride)),
      sequences_({
          [this](const std::string& text) { ShowError(text); },
          [](const std::string&) {},
          [this] { ShowTargetInfo(); },
          [](const std::string&) {},
      })
{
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
    portList_ = MakeList(1005, QStringLiteral("Serial Port"), 7, 18, 50, 58);
    portLabel->setBuddy(portList_);
    auto* writeFile = MakeButton(1016, QStringLiteral("Write File..."), 82, 24, 50, 14);
    verifyBox_ = MakeCheck(1024, QStringLiteral("With Verify  "), 82, 41, 50, 10);
    auto* verifyFile = MakeButton(1018, QStringLiteral("Verify File..."), 82, 55, 50, 14);
    auto* powerOff = MakeButton(1023, QStringLiteral("Power Off"), 7, 38, 50, 14);
    auto* reset = MakeButton(1020, QStringLiteral("Reset Target"), 7, 55, 50, 14);
    targetLabel_ = MakeLabel(1019, QStringLiteral("n/a"), 7, 101, 200, 8);
    adapterLabel_ = MakeLabel(1021, QStringLiteral("n/a"), 7, 89, 200, 8);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("id1001"));
    progress_->setAccessibleName(QStringLiteral("Progress"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    units_.Place(progress_, 7, 132, 200, 12);
    status_ = MakeEdit(1002, QStringLiteral("Status"), {}, 7, 115, 200, 12);
    status_->setReadOnly(true);
    libraryLabel_ = MakeLabel(1022, QStringLiteral("n/a"), 7, 78, 200, 8);

    portList_->addItems(frame::ComPorts(4));
    connect(portList_, &QComboBox::activated, this, [this] { OnPortSelected(portList_, [this] { OnPortChange(); }); });
    connect(writeFile, &QPushButton::clicked, this, [this] { OnWriteFile(); });
    connect(verifyFile, &QPushButton::clicked, this, [this] { OnVerifyFile(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnResetTarget(); });
    connect(powerOff, &QPushButton::clicked, this, [this] { OnPowerOff(); });
    SetCommandControls({writeFile, verifyFile, reset, powerOff, verifyBox_});
}

void CDrovelinDlg::BindFields()
{
    ddx_.BindList(portList_, &portName_);
    ddx_.BindText(targetLabel_, &targetLine_);
    ddx_.BindText(adapterLabel_, &adapterLine_);
    ddx_.BindCheck(verifyBox_, &verify_);
    ddx_.BindText(libraryLabel_, &libraryLine_);
}

void CDrovelinDlg::OnInitDialog()
{
    ddx_.Show();
    libraryLine_ = QStringLiteral("DLL v. %1").arg(QString::fromUtf8(GetVersion_VANTOR()));
    LoadSettings();
    if (!portOverride_.isEmpty()) {
        storedPort_ = portName_;
        portName_ = portOverride_;
    }
    portList_->clear();
    portList_->addItems(frame::PortChoices(frame::ComPorts(4), frame::MachinePorts(), portName_));
    if (OpenBootloaderPort() == 0)
        EnableCommands(0);
    ddx_.Show();
}

void CDrovelinDlg::ShowAbout()
{
    frame::AboutBox about(this, QStringLiteral("About Drovelin"), QStringLiteral(":/icons/32/drovelin.png"),
                          QStringLiteral("Drovelin Version %1").arg(QLatin1String(DrovelinVersion)),
                          QStringLiteral("One-button MSP430 production writer"));
    about.exec();
}

int CDrovelinDlg::LoadSettings()
{
    portName_ = settings_.ReadString(Options, QStringLiteral("Port"), QStringLiteral("COM1"));
    verify_ = settings_.ReadInt(Options, QStringLiteral("VerifyWrites"), 1);
    patchFile_ = settings_.ReadString(Options, QStringLiteral("PatchFile"), frame::DefaultPatchFile());
    return 1;
}

int CDrovelinDlg::SaveSettings()
{
    const bool overridden = !portOverride_.isEmpty() && portName_ == portOverride_;
    settings_.WriteString(Options, QStringLiteral("Port"), overridden ? storedPort_ : portName_);
    settings_.WriteInt(Options, QStringLiteral("VerifyWrites"), verify_);
    settings_.WriteString(Options, QStringLiteral("PatchFile"), patchFile_);
    settings_.Sync();
    return 1;
}

void CDrovelinDlg::ShowError(const std::string& text)
{
    frame::ShowProblem(dialogs_, this, QString::fromUtf8(text));
}

int CDrovelinDlg::OpenBootloaderPort()
{
    frame::CommandGuard::Scope running(Guard());
    binding_.Register();
    if (Open_VANTOR(portName_.toLocal8Bit().constData(), 9600) == 0) {
        ShowError(frame::LastErrorText());
        return 0;
    }
    const QByteArray patch = patchFile_.toLocal8Bit();
    if (SetPatchFile_VANTOR(patch.constData()) == 0 && !frame::IsAbsentDefaultPatch(patchFile_)) {
        ShowError(frame::LastErrorText());
        return 0;
    }
    ShowAdapterInfo();
    return 1;
}

int CDrovelinDlg::ShowAdapterInfo()
{
    frame::CommandGuard::Scope running(Guard());
    const int result = InitializeAdapter_VANTOR();
    if (result == 0)
        ShowError(frame::LastErrorText());
    uint16_t version = 0;
    uint32_t serial = 0;
    GetAdapterInfo_VANTOR(&version, &serial);
    adapterLine_ = frame::AdapterLine(version, serial);
    return result;
}

void CDrovelinDlg::OnPortChange()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    Close_VANTOR();
    EnableCommands(1);
    if (OpenBootloaderPort() == 0) {
        ShowPortChangeFailure();
        EnableCommands(0);
    }
    ddx_.Show();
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

void CDrovelinDlg::OnWriteFile()
{
    frame::CommandGuard::Scope running(Guard());
    ImageChoice image;
    if (!ChooseImage(image))
        return;
    EnableCommands(0);
    sequences_.WriteImage(image.path, image.fileType, verify_);
    EnableCommands(1);
}

void CDrovelinDlg::OnVerifyFile()
{
    frame::CommandGuard::Scope running(Guard());
    ImageChoice image;
    if (!ChooseImage(image))
        return;
    EnableCommands(0);
    sequences_.VerifyImage(image.path, image.fileType);
    EnableCommands(1);
}

void CDrovelinDlg::OnResetTarget()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    EnableCommands(0);
    sequences_.CheckedResetTarget();
    EnableCommands(1);
}

void CDrovelinDlg::OnPowerOff()
{
    frame::CommandGuard::Scope running(Guard());
    ddx_.Take();
    EnableCommands(0);
    sequences_.CheckedPowerOff();
    EnableCommands(1);
}

bool CDrovelinDlg::CanClose()
{
    return ddx_.Take();
}

void CDrovelinDlg::OnDestroy()
{
    ddx_.Take();
    {
        frame::CommandGuard::Scope running(Guard());
        Close_VANTOR();
    }
    SaveSettings();
}

}  // namespace vantor
