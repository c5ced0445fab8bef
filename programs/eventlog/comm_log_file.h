// The event log: everything the program and the library report, shown in the dialog's log view
// and written to a text file, always the same text to both.
#pragma once

#include <QString>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

namespace vantor {

namespace frame {
class UserDialogs;
}

class CCommLogFile {
public:
    // view may be null (the file is still written); it is not owned and must outlive the log.
    CCommLogFile(QPlainTextEdit* view, frame::UserDialogs& dialogs);
    virtual ~CCommLogFile();
    CCommLogFile(const CCommLogFile&) = delete;
    CCommLogFile& operator=(const CCommLogFile&) = delete;

    // Creates or empties the file; on failure shows "Couldn't open the log file:\n<name>" and
    // returns 0. Returns 0 without a word when a file is already open.
    int Open(const QString& fileName);
    void Close();
    void Flush();
    // Empties the view and the file; the next labelled text gets a fresh prefix.
    void Clear();

    void SetHostLabel(const std::string& label);
    void SetRemoteLabel(const std::string& label);

    // A plain text; endOfLine exactly 1 adds a line break after it.
    void WriteText(const std::string& text, int endOfLine);
    // A text from a source (1 host, 2 remote, anything else "Unknown"), behind "\n<label>: " when
    // the source differs from the last one.
    void WriteSourceText(int source, const std::string& text);

    void SetSource(int source);
    void Output(const std::string& text);
    void ShowInView(const std::string& text);
    void AppendToView(const std::string& text);

private:
    const std::string& LabelOf(int source) const;
    void AppendPiece(std::string_view text);
    void ReportOpenFailure(const QString& fileName);

    std::FILE* file_ = nullptr;
    // The file's write buffer; it lives as long as the log so that it outlasts every open file.
    std::vector<char> buffer_;
    QPlainTextEdit* view_ = nullptr;
    frame::UserDialogs& dialogs_;
    std::string hostLabel_ = "Host";
    std::string remoteLabel_ = "Remote";
    int lastSource_ = 0;
};

}  // namespace vantor
