#include "logging_dialog.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include "device_lines.h"
#include "user_dialogs.h"
#include "vantor.h"

namespace vantor {

LoggingDialog::LoggingDialog(frame::UserDialogs& dialogs) : ProgramDialog(dialogs) {}

LoggingDialog::~LoggingDialog() = default;

int LoggingDialog::OpenEventLog()
{
    if (log_)
        CloseEventLog();
    auto log = std::make_unique<CCommLogFile>(logView_, dialogs_);
    if (log->Open(QStringLiteral("EventLog.txt")) == 0)
        return 0;
    log->SetHostLabel("Host");
    log->SetRemoteLabel("MSP");
    log_ = std::move(log);
    return 1;
}

void LoggingDialog::CloseEventLog()
{
    if (log_) {
        log_->Close();
        log_.reset();
    }
}

void LoggingDialog::FlushEventLog()
{
    if (log_)
        log_->Flush();
}

void LoggingDialog::LogText(const std::string& text, int endOfLine)
{
    if (log_)
        log_->WriteText(text, endOfLine);
}

void LoggingDialog::ClearLog()
{
    if (log_)
        log_->Clear();
}

void LoggingDialog::OnLibraryNotify(int32_t kind, const void* record)
{
    if (record == nullptr || !log_)
        return;
    if (kind == NotifyText) {
        const auto* text = static_cast<const NotifyTextRecord*>(record);
        log_->WriteText(text->text != nullptr ? text->text : "", text->endOfLine);
    } else if (kind == NotifyLog) {
        const auto* text = static_cast<const NotifyLogRecord*>(record);
        log_->WriteSourceText(text->source, text->text != nullptr ? text->text : "");
    }
}

void LoggingDialog::WriteBanner(const std::string& caption, const std::vector<std::string>& contactLines)
{
    LogText(caption + ", DLL v. ", 0);
    LogText(GetVersion_VANTOR(), 1);
    for (const auto& line : contactLines)
        LogText(line, 1);
    LogText("", 1);
}

void LoggingDialog::LogFailure(const std::string& text)
{
    LogText("", 1);
    LogText(text, 0);
}

void LoggingDialog::LogOpenFailure(const std::string& text)
{
    LogFailure(text);
}

void LoggingDialog::ShowAndLog(const std::string& text)
{
    frame::ShowProblem(dialogs_, this, QString::fromUtf8(text));
    LogFailure(text);
}

void LoggingDialog::ShowAndLogOpenFailure(const std::string& text)
{
    frame::ShowProblem(dialogs_, this, QString::fromUtf8(text));
    LogOpenFailure(text);
}

int LoggingDialog::OpenBootloaderPort()
{
    frame::CommandGuard::Scope running(Guard());
    if (IsOpen_VANTOR() != 0)
        CloseBootloaderPort();
    binding_.Register();
    if (Open_VANTOR(portName_.toLocal8Bit().constData(), 9600) == 0) {
        ShowAndLogOpenFailure(frame::LastErrorText());
        return 0;
    }
    FlushEventLog();
    if (UsePatchFile() == 0)
        return 0;
    ShowAdapterInfo();
    return 1;
}

int LoggingDialog::UsePatchFile()
{
    const QByteArray name = patchFile_.toLocal8Bit();
    if (SetPatchFile_VANTOR(name.constData()) != 0) {
        LogText("\nUsing patch file " + name.toStdString(), 1);
        return 1;
    }
    const std::string text = frame::LastErrorText();
    if (frame::IsAbsentDefaultPatch(patchFile_)) {
        LogText("", 1);
        LogText(text, 1);
        return 1;
    }
    ShowAndLogOpenFailure(text);
    return 0;
}

int LoggingDialog::ShowAdapterInfo()
{
    frame::CommandGuard::Scope running(Guard());
    const int result = InitializeAdapter_VANTOR();
    if (result == 0)
        ShowAndLog(frame::LastErrorText());
    uint16_t version = 0;
    uint32_t serial = 0;
    GetAdapterInfo_VANTOR(&version, &serial);
    adapterLine_ = frame::AdapterLine(version, serial);
    LogText("", 1);
    LogText(adapterLine_.toStdString(), 0);
    return result;
}

void LoggingDialog::CloseBootloaderPort()
{
    frame::CommandGuard::Scope running(Guard());
    Close_VANTOR();
    FlushEventLog();
}

void LoggingDialog::ShowLastError()
{
    if (IsOpen_VANTOR() != 0)
        ShowAndLog(frame::LastErrorText());
}

void LoggingDialog::OnPortChange()
{
    ddx_.Take();
    CloseBootloaderPort();
    EnableCommands(1);
    if (OpenBootloaderPort() == 0) {
        ShowPortChangeFailure();
        EnableCommands(0);
    }
    ddx_.Show();
}

}  // namespace vantor
