#include "comm_log_file.h"

#include "user_dialogs.h"

#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <unistd.h>

namespace vantor {
namespace {

// The view keeps roughly this many characters; reaching it costs the first kTrimLines display
// lines, so that trimming happens about once per ten lines rather than on every append.
constexpr int kViewLimit = 20000;
constexpr int kTrimLines = 10;
// Large enough that the dots of a whole file write reach the disk in a few writes.
constexpr std::size_t kFileBufferSize = std::size_t{64} * 1024;

// The view's length as the limit counts it: every line break is a CR LF, two characters. The
// document keeps one separator per block, the last block's being the end of the document.
int ViewLength(const QTextDocument& document)
{
    return document.characterCount() - 1 + document.blockCount() - 1;
}

// The document position at which display line `line` (from 0) begins, wrapped parts of a
// paragraph counting as lines of their own; the end of the text when the view has fewer lines.
int DisplayLineStart(const QTextDocument& document, int line)
{
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document.documentLayout());
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        // Blocks scrolled out of sight may have lost their layout after a resize.
        if (layout != nullptr)
            layout->ensureBlockLayout(block);
        const QTextLayout* lines = block.layout();
        if (line < lines->lineCount())
            return block.position() + lines->lineAt(line).textStart();
        line -= lines->lineCount();
    }
    return document.characterCount() - 1;
}

void RemoveLeadingLines(QTextDocument& document, int lines)
{
    QTextCursor head(&document);
    head.setPosition(DisplayLineStart(document, lines), QTextCursor::KeepAnchor);
    head.removeSelectedText();
}

// The file holds the texts with every line feed as CR LF, whatever the platform's text mode does.
void WriteWithCrLf(std::FILE* file, std::string_view text)
{
    for (auto lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        std::fwrite(text.data(), 1, lf, file);
        std::fwrite("\r\n", 1, 2, file);
        text.remove_prefix(lf + 1);
    }
    std::fwrite(text.data(), 1, text.size(), file);
}

}  // namespace

CCommLogFile::CCommLogFile(QPlainTextEdit* view, frame::UserDialogs& dialogs) : view_(view), dialogs_(dialogs)
{
    // The log's appends and trims are not edits the user could take back.
    if (view_ != nullptr)
        view_->document()->setUndoRedoEnabled(false);
}

CCommLogFile::~CCommLogFile()
{
    Close();
}

int CCommLogFile::Open(const QString& fileName)
{
    if (file_ != nullptr)
        return 0;
    // "w" creates the file or cuts it to nothing, and locks out no other reader or writer.
    std::FILE* file = std::fopen(QFile::encodeName(fileName).constData(), "w");
    if (file == nullptr) {
        ReportOpenFailure(fileName);
        return 0;
    }
    buffer_.resize(kFileBufferSize);
    std::setvbuf(file, buffer_.data(), _IOFBF, buffer_.size());
    file_ = file;
    return 1;
}

void CCommLogFile::ReportOpenFailure(const QString& fileName)
{
    dialogs_.MessageBox(view_ != nullptr ? view_->window() : nullptr, frame::ProgramName(),
                        QStringLiteral("Couldn't open the log file:\n") + fileName, frame::BoxIcon::Exclamation,
                        frame::BoxButtons::Ok);
}

void CCommLogFile::Close()
{
    if (file_ == nullptr)
        return;
    std::fclose(file_);
    file_ = nullptr;
}

void CCommLogFile::Flush()
{
    if (file_ != nullptr)
        std::fflush(file_);
}

void CCommLogFile::Clear()
{
    if (view_ != nullptr)
        view_->setPlainText(QString());
    lastSource_ = 0;
    if (file_ == nullptr)
        return;
    // Out with the buffered text first, so that it cannot land behind the cut later.
    std::fflush(file_);
    std::rewind(file_);
    // A failed cut goes unhandled, like a failed write.
    [[maybe_unused]] const int cut = ::ftruncate(::fileno(file_), 0);
}

void CCommLogFile::SetHostLabel(const std::string& label)
{
    hostLabel_ = label;
}

void CCommLogFile::SetRemoteLabel(const std::string& label)
{
    remoteLabel_ = label;
}

void CCommLogFile::WriteText(const std::string& text, int endOfLine)
{
    lastSource_ = 0;
    Output(text);
    if (endOfLine == 1)
        Output("\n");
}

void CCommLogFile::WriteSourceText(int source, const std::string& text)
{
    SetSource(source);
    Output(text);
}

void CCommLogFile::SetSource(int source)
{
    if (source == lastSource_)
        return;
    Output("\n");
    Output(LabelOf(source));
    Output(": ");
    lastSource_ = source;
}

const std::string& CCommLogFile::LabelOf(int source) const
{
    static const std::string unknown = "Unknown";
    switch (source) {
    case 1: return hostLabel_;
    case 2: return remoteLabel_;
    default: return unknown;
    }
}

void CCommLogFile::Output(const std::string& text)
{
    ShowInView(text);
    if (file_ != nullptr)
        WriteWithCrLf(file_, text);
}

void CCommLogFile::ShowInView(const std::string& text)
{
    if (view_ == nullptr)
        return;
    std::string_view rest = text;
    for (;;) {
        const auto lf = rest.find('\n');
        if (lf == std::string_view::npos) {
            AppendPiece(rest);
            return;
        }
        AppendPiece(rest.substr(0, lf));
        AppendPiece("\r\n");
        rest.remove_prefix(lf + 1);
        if (rest.empty())
            return;
    }
}

void CCommLogFile::AppendToView(const std::string& text)
{
    AppendPiece(text);
}

void CCommLogFile::AppendPiece(std::string_view text)
{
    if (view_ == nullptr)
        return;
    QTextDocument& document = *view_->document();
    if (ViewLength(document) >= kViewLimit)
        RemoveLeadingLines(document, kTrimLines);
    // "\r\n" becomes one paragraph break of the view.
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The caret follows the end, and the view shows the end in full, wrapped parts included.
    view_->setTextCursor(end);
    QScrollBar* scroll = view_->verticalScrollBar();
    scroll->setValue(scroll->maximum());
}

}  // namespace vantor
