// A program dialog with an event log: what the full service program and the write-and-verify
// program share. It opens and closes the log, writes the banner, routes the library's texts into
// the log, and reports a failed library call in a box and in the log.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "eventlog/comm_log_file.h"
#include "frame/port_session.h"
#include "frame/program_dialog.h"

class QPlainTextEdit;

namespace vantor {

class LoggingDialog : public frame::ProgramDialog {
    Q_OBJECT
public:
    LoggingDialog(frame::UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun);
    ~LoggingDialog() override;

    int OpenEventLog();
    void CloseEventLog();
    void FlushEventLog();
    void LogText(const std::string& text, int endOfLine);
    bool HasEventLog() const { return log_ != nullptr; }
    // What the log gathered since the event loop last ran, into the view now.
    void FlushLogView();

    // After a failed library call: when a port is open, the library's text in a box and the log.
    void ShowLastError();

protected:
    void OnLibraryNotify(int32_t kind, const void* record) override;
    // The start every program makes (see StartDialog), with the event log opened (the commands
    // disabled when it cannot be) and the banner written before the port opens.
    template <typename Settings>
    void StartWithLog(Settings& fields, const std::string& caption, const std::vector<std::string>& contactLines)
    {
        StartDialog(fields, [&] {
            if (OpenEventLog() == 0)
                EnableCommands(0);
            WriteBanner(caption, contactLines);
        });
    }
    // The end of a program with a log: the fields taken back and stored, the port closed (its
    // closing texts still reach the log), then the log closed.
    template <typename Settings>
    void EndWithLog(Settings& fields)
    {
        ddx_.Take();
        SaveFields(fields);
        Session().Close();
        CloseEventLog();
    }
    // Writes the banner: the caption line with the library's version, the contact lines, a
    // blank line.
    void WriteBanner(const std::string& caption, const std::vector<std::string>& contactLines);
    // A failed call in the log: a line break, then the text.
    void LogFailure(const std::string& text);
    // The text in a box, then in the log.
    void ShowAndLog(const std::string& text);
    void ClearLog();
    // Settings problems that have not been told yet, one line each, in the log.
    void TellSettingsProblems() override;
    // How the port session reports into this dialog's box and log; a failed open is logged as
    // openFailure says (LogFailure when not given).
    frame::PortSession::Reports LoggedPortReports(std::function<void(const std::string&)> logOpenFailure = {});

    QPlainTextEdit* logView_ = nullptr;

private:
    std::unique_ptr<CCommLogFile> log_;
};

}  // namespace vantor
