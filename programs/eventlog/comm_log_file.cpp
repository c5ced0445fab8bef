#include "eventlog/comm_log_file.h"

#include "frame/user_dialogs.h"

#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vantor {
namespace {

// The view keeps roughly this many characters; reaching it costs the first TrimLines display
// lines, so that trimming happens about once per ten lines rather than on every append.
constexpr int ViewLimit = 20000;
constexpr int TrimLines = 10;
// Large enough that the dots of a whole file write reach the disk in a few writes.
constexpr std::size_t FileBufferSize = std::size_t{64} * 1024;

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

void InsertAtEnd(QTextDocument& document, const QString& text)
{
    if (text.isEmpty())
        return;
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

// The characters on which a text cursor's insert starts a new paragraph.
bool BreaksParagraph(QChar ch)
{
    // U+FDD0 and U+FDD1 are the document's frame marks, which also end a paragraph.
    return ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator || ch == u'\uFDD0' || ch == u'\uFDD1';
}

// errno of the stream call that just failed; a stream may fail without setting it.
int FailureReason()
{
    return errno != 0 ? errno : EIO;
}

// The file holds the texts with every line feed as CR LF, whatever the platform's text mode does.
// Returns false, errno telling why, when the stream refused bytes.
bool WriteWithCrLf(std::FILE* file, std::string_view text)
{
    for (auto lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        if (std::fwrite(text.data(), 1, lf, file) != lf || std::fwrite("\r\n", 1, 2, file) != 2)
            return false;
        text.remove_prefix(lf + 1);
    }
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

CCommLogFile::CCommLogFile(QPlainTextEdit* view, frame::UserDialogs& dialogs) : view_(view), dialogs_(dialogs)
{
    // The log's appends and trims are not edits the user could take back.
    if (view_ != nullptr)
        view_->document()->setUndoRedoEnabled(false);
    viewTimer_.setSingleShot(true);
    viewTimer_.setInterval(0);
    QObject::connect(&viewTimer_, &QTimer::timeout, &viewTimer_, [this] { FlushView(); });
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
    buffer_.resize(FileBufferSize);
    std::setvbuf(file, buffer_.data(), _IOFBF, buffer_.size());
    file_ = file;
    fileName_ = fileName;
    untoldWriteError_ = 0;
    return 1;
}

void CCommLogFile::ReportOpenFailure(const QString& fileName)
{
    dialogs_.MessageBox(view_ != nullptr ? view_->window() : nullptr, frame::ProgramName(),
                        QStringLiteral("Couldn't open the log file:\n") + fileName, frame::BoxIcon::Exclamation,
                        frame::BoxButtons::Ok);
}

// The file is given up at once: a stream that failed may have lost bytes anywhere in its buffer,
// and whatever it writes later would sit behind a gap.
void CCommLogFile::NoteWriteFailure()
{
    untoldWriteError_ = FailureReason();
    std::fclose(file_);
    file_ = nullptr;
}

void CCommLogFile::TellWriteFailure()
{
    if (untoldWriteError_ == 0)
        return;
    const QString reason = QString::fromLocal8Bit(std::strerror(untoldWriteError_));
    untoldWriteError_ = 0;
    AppendToView((QStringLiteral("\r\n") + fileName_ + QStringLiteral(" could not be written: ") + reason +
                  QStringLiteral("; the log goes on in this window only"))
                     .toStdString());
    // The next labelled text starts a line of its own below the message.
    lastSource_ = 0;
    FlushView();
    dialogs_.MessageBox(view_ != nullptr ? view_->window() : nullptr, frame::ProgramName(),
                        QStringLiteral("Couldn't write the log file:\n") + fileName_ + QStringLiteral("\n") + reason +
                            QStringLiteral("\nThe log goes on in the window only."),
                        frame::BoxIcon::Exclamation, frame::BoxButtons::Ok);
}

void CCommLogFile::Close()
{
    FlushView();
    if (file_ == nullptr)
        return;
    if (std::fclose(file_) != 0)
        untoldWriteError_ = FailureReason();
    file_ = nullptr;
    TellWriteFailure();
}

void CCommLogFile::Flush()
{
    FlushView();
    if (file_ != nullptr && std::fflush(file_) != 0)
        NoteWriteFailure();
    TellWriteFailure();
}

void CCommLogFile::Clear()
{
    if (view_ != nullptr)
        view_->setPlainText(QString());
    pendingView_.clear();
    pendingPieces_.clear();
    pendingLength_ = 0;
    viewTimer_.stop();
    lastSource_ = 0;
    if (file_ == nullptr)
        return;
    // Out with the buffered text first, so that it cannot land behind the cut later.
    if (std::fflush(file_) != 0) {
        NoteWriteFailure();
        TellWriteFailure();
        return;
    }
    std::rewind(file_);
    // A failed cut is not told: a device such as /dev/null, where a user may send the log on
    // purpose, cannot be cut, and a real file that was written but not cut is not lost text.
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

// The public writers tell a failed write once they are done, so that the message does not split
// a label from its text.
void CCommLogFile::WriteText(const std::string& text, int endOfLine)
{
    lastSource_ = 0;
    Put(text);
    if (endOfLine == 1)
        Put("\n");
    TellWriteFailure();
}

void CCommLogFile::WriteSourceText(int source, const std::string& text)
{
    PutSource(source);
    Put(text);
    TellWriteFailure();
}

void CCommLogFile::SetSource(int source)
{
    PutSource(source);
    TellWriteFailure();
}

void CCommLogFile::PutSource(int source)
{
    if (source == lastSource_)
        return;
    Put("\n");
    Put(LabelOf(source));
    Put(": ");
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
    Put(text);
    TellWriteFailure();
}

void CCommLogFile::Put(const std::string& text)
{
    ShowInView(text);
    if (file_ != nullptr && !WriteWithCrLf(file_, text))
        NoteWriteFailure();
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

// A write of a whole image brings thousands of one-dot texts; inserting and scrolling for each
// would take longer than the write. The pieces wait here for the next pass of the event loop.
void CCommLogFile::AppendPiece(std::string_view text)
{
    if (view_ == nullptr)
        return;
    // Each piece is decoded on its own, as it would be inserted on its own.
    const QString piece = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Every paragraph break becomes a paragraph separator here: a CR closing one piece and an LF
    // opening the next are two breaks, and must not meet as one CR LF in the joined text.
    qsizetype breaks = 0;
    for (qsizetype at = 0; at < piece.size(); ++at) {
        QChar ch = piece.at(at);
        if (ch == u'\r' && at + 1 < piece.size() && piece.at(at + 1) == u'\n')
            ch = piece.at(++at);
        if (BreaksParagraph(ch)) {
            pendingView_ += QChar::ParagraphSeparator;
            ++breaks;
        } else {
            pendingView_ += ch;
        }
    }
    // In the view a break is one character of the text and one more block, as CR LF counts two.
    const qsizetype length = pendingView_.size() - (pendingPieces_.empty() ? 0 : pendingPieces_.back().end) + breaks;
    pendingPieces_.push_back({pendingView_.size(), length});
    pendingLength_ += length;
    // More than the view can hold goes in now, so that a long call without an event loop pass
    // cannot pile up text without bound.
    if (pendingLength_ >= ViewLimit)
        FlushView();
    else if (!viewTimer_.isActive())
        viewTimer_.start();
}

void CCommLogFile::FlushView()
{
    viewTimer_.stop();
    if (view_ == nullptr || pendingPieces_.empty())
        return;
    QTextDocument& document = *view_->document();
    // Appended one by one, a piece that finds the view at the limit first costs its first ten
    // display lines, laid out as they are at that moment. So the text goes in up to each such
    // piece, the lines go, and the length is taken anew from the view.
    qsizetype length = ViewLength(document);
    qsizetype inserted = 0;
    qsizetype pieceStart = 0;
    for (const PendingPiece& piece : pendingPieces_) {
        if (length >= ViewLimit) {
            InsertAtEnd(document, pendingView_.mid(inserted, pieceStart - inserted));
            inserted = pieceStart;
            RemoveLeadingLines(document, TrimLines);
            length = ViewLength(document);
        }
        length += piece.length;
        pieceStart = piece.end;
    }
    InsertAtEnd(document, pendingView_.mid(inserted));
    pendingView_.clear();
    pendingPieces_.clear();
    pendingLength_ = 0;
    // The caret follows the end, and the view shows the end in full, wrapped parts included.
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    view_->setTextCursor(end);
    QScrollBar* scroll = view_->verticalScrollBar();
    scroll->setValue(scroll->maximum());
}

}  // namespace vantor
