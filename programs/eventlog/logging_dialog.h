// A program dialog with an event log: what the full service program and the write-and-verify
// program share. It opens and closes the log, writes the banner, routes the library's texts into
// the log, opens the bootloader port with the patch file, shows the adapter line, reports a
// failed library call in a box and in the log, and changes the port on the user's choice.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "comm_log_file.h"
#include "program_dialog.h"

class QComboBox;
class QPlainTextEdit;

namespace vantor {

class LoggingDialog : public frame::ProgramDialog {
    Q_OBJECT
public:
    explicit LoggingDialog(frame::UserDialogs& dialogs);
    ~LoggingDialog() override;

    int OpenEventLog();
    void CloseEventLog();
    void FlushEventLog();
    void LogText(const std::string& text, int endOfLine);
    bool HasEventLog() const { return log_ != nullptr; }

    // Returns success.
    int OpenBootloaderPort();
    int ShowAdapterInfo();
    void CloseBootloaderPort();
    // After a failed library call: when a port is open, the library's text in a box and the log.
    void ShowLastError();
    // The port list's selection changed.
    void OnPortChange();

protected:
    void OnLibraryNotify(int32_t kind, const void* record) override;
    // Writes the banner: the caption line with the library's version, the contact lines, a
    // blank line.
    void WriteBanner(const std::string& caption, const std::vector<std::string>& contactLines);
    // A failed call in the log: a line break, then the text.
    void LogFailure(const std::string& text);
    // How a failed port or patch file open is logged; LogFailure unless a program says otherwise.
    virtual void LogOpenFailure(const std::string& text);
    // The text in a box, then in the log.
    void ShowAndLog(const std::string& text);
    void ShowAndLogOpenFailure(const std::string& text);
    void ClearLog();

    QPlainTextEdit* logView_ = nullptr;
    QComboBox* portList_ = nullptr;

    QString portName_;
    QString targetLine_ = QStringLiteral("Unknown Target");
    QString adapterLine_ = QStringLiteral("Unknown Adapter");
    int verify_ = 1;
    QString patchFile_;

private:
    int UsePatchFile();

    std::unique_ptr<CCommLogFile> log_;
};

}  // namespace vantor
