// The event log: everything the program and the library report, shown in the dialog's log view
// and written to a text file, always the same text to both.
#pragma once

#include <QString>
#include <QTimer>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

namespace vantor {

namespace frame {
class UserDialogs;
}

// The first failed write, flush or close of the file is told once, by a line in the view and a
// box; from then on the file is closed and the texts go to the view only.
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
    // Puts pending view text into the view and closes the file.
    void Close();
    // Puts pending view text into the view and the file's buffered text on disk.
    void Flush();
    // Empties the view, the text still pending for it, and the file; the next labelled text gets
    // a fresh prefix.
    void Clear();
    // The view takes texts in one append when control returns to the event loop; this puts what
    // is pending into the view now, trimmed exactly as appending each piece on its own would.
    void FlushView();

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
    // Text for the view only; it is not written to the file.
    void AppendToView(const std::string& text);

private:
    // One append to the view, waiting in pendingView_: where its text ends there and its length
    // as the view's limit counts it.
    struct PendingPiece {
        qsizetype end = 0;
        qsizetype length = 0;
    };

    const std::string& LabelOf(int source) const;
    void PutSource(int source);
    void Put(const std::string& text);
    void AppendPiece(std::string_view text);
    void ReportOpenFailure(const QString& fileName);
    void NoteWriteFailure();
    void TellWriteFailure();

    std::FILE* file_ = nullptr;
    // The file's write buffer; it lives as long as the log so that it outlasts every open file.
    std::vector<char> buffer_;
    // The name given to Open, for the messages about the file.
    QString fileName_;
    // errno of a failed write not told yet; 0 when there is none.
    int untoldWriteError_ = 0;
    QPlainTextEdit* view_ = nullptr;
    frame::UserDialogs& dialogs_;
    std::string hostLabel_ = "Host";
    std::string remoteLabel_ = "Remote";
    int lastSource_ = 0;
    QString pendingView_;
    std::vector<PendingPiece> pendingPieces_;
    qsizetype pendingLength_ = 0;
    // Zero-interval: fires once the event loop has dealt with what is queued, after a burst.
    QTimer viewTimer_;
};

}  // namespace vantor
