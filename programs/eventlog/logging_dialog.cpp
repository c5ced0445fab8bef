#include "eventlog/logging_dialog.h"

#include <QPlainTextEdit>

#include "frame/user_dialogs.h"
#include "vantor.h"

namespace vantor {

LoggingDialog::LoggingDialog(frame::UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun)
    : ProgramDialog(dialogs, store, std::move(portForThisRun))
{
}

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

void LoggingDialog::FlushLogView()
{
    if (log_)
        log_->FlushView();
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

void LoggingDialog::ShowAndLog(const std::string& text)
{
    frame::ShowProblem(dialogs_, this, QString::fromUtf8(text));
    LogFailure(text);
}

void LoggingDialog::ShowLastError()
{
    if (IsOpen_VANTOR() == 0)
        return;
    const std::string text = frame::LastErrorText();
    NoteFailure(text);
    ShowAndLog(text);
}

void LoggingDialog::TellSettingsProblems()
{
    for (const QString& line : NewSettingsProblems()) {
        LogText("", 1);
        LogText(line.toStdString(), 0);
    }
}

frame::PortSession::Reports LoggingDialog::LoggedPortReports(std::function<void(const std::string&)> logOpenFailure)
{
    if (!logOpenFailure)
        logOpenFailure = [this](const std::string& text) { LogFailure(text); };
    return {
        [this](const std::string& text) { ShowAndLog(text); },
        [this, logOpenFailure](const std::string& text) {
            frame::ShowProblem(dialogs_, this, QString::fromUtf8(text));
            logOpenFailure(text);
        },
        [this](const std::string& text, int endOfLine) { LogText(text, endOfLine); },
        [this] { FlushEventLog(); },
        {},
    };
}

}  // namespace vantor
