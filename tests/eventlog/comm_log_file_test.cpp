#include "eventlog/comm_log_file.h"
#include "frame/user_dialogs.h"
#include "programs_support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using LogWrites = std::function<void(vantor::CCommLogFile&)>;
Q_DECLARE_METATYPE(LogWrites)
using ViewPieces = std::vector<std::string>;
Q_DECLARE_METATYPE(ViewPieces)

namespace vantor {
namespace {

const QString LogName = QStringLiteral("EventLog.txt");

// A log over a shown view, as the dialog has it: read-only, wrapping at its width.
struct Harness {
    explicit Harness(int width = 400)
    {
        view.setReadOnly(true);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(width, 200);
        view.show();
    }
    QPlainTextEdit view;
    test::ScriptedDialogs dialogs;
    CCommLogFile log{&view, dialogs};
};

QByteArray FileBytes(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read " + name.toUtf8() + ">";
    return file.readAll();
}

// The view's text as the log counts it, every paragraph break a CR LF.
QString ViewText(const QPlainTextEdit& view)
{
    return view.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

int DisplayLines(const QPlainTextEdit& view, const QTextBlock& block)
{
    qobject_cast<QPlainTextDocumentLayout*>(view.document()->documentLayout())->ensureBlockLayout(block);
    return block.layout()->lineCount();
}

std::string Numbered(const char* stem, int number)
{
    return (QLatin1String(stem) + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'))).toStdString();
}

// Lines of ten characters (CR LF included) and a last line of the rest, so that the view holds
// exactly `length` characters as its limit counts them.
void FillView(CCommLogFile& log, int length)
{
    for (int line = 0; line < length / 10; ++line)
        log.WriteText(Numbered("line", line), 1);
    // Even an empty append would trim a full view.
    if (length % 10 != 0)
        log.WriteText(std::string(static_cast<std::size_t>(length % 10), 'x'), 0);
    log.FlushView();
}

ViewPieces Repeated(const std::string& piece, int times)
{
    return ViewPieces(static_cast<std::size_t>(times), piece);
}

ViewPieces operator+(ViewPieces head, const ViewPieces& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

enum class Blocker { ReadOnlyFolder, FileAsFolder };
enum class Delivery { EventLoop, Flush, Close, LogDestroyed };
enum class FailingStep { BufferFills, Flush, Clear, Close };

}  // namespace

class CommLogFileTest : public QObject {
    Q_OBJECT

private slots:
    // Every test runs in a working folder of its own, as the program does in its start-up folder.
    void init()
    {
        scratch_ = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch_->isValid());
        home_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(scratch_->path()));
    }
    void cleanup()
    {
        QDir::setCurrent(home_);
        scratch_.reset();
    }

    void viewAndFileGetTheSameText_data()
    {
        QTest::addColumn<LogWrites>("writes");
        QTest::addColumn<QByteArray>("file");

        QTest::newRow("start-up lines and two host dots") << LogWrites([](CCommLogFile& log) {
            log.WriteText("", 1);
            log.WriteText("Adapter v01.02, serial 001234", 0);
            log.WriteSourceText(1, ".");
            log.WriteSourceText(1, ".");
        }) << QByteArray("\r\nAdapter v01.02, serial 001234\r\nHost: ..");
        QTest::newRow("end-of-line flag 0 runs on") << LogWrites([](CCommLogFile& log) {
            log.WriteText("abc", 0);
            log.WriteText("def", 0);
        }) << QByteArray("abcdef");
        QTest::newRow("end-of-line flag 1 breaks the line") << LogWrites([](CCommLogFile& log) {
            log.WriteText("abc", 1);
            log.WriteText("def", 0);
        }) << QByteArray("abc\r\ndef");
        QTest::newRow("end-of-line flag 2 adds nothing") << LogWrites([](CCommLogFile& log) {
            log.WriteText("abc", 2);
            log.WriteText("def", 0);
        }) << QByteArray("abcdef");
        QTest::newRow("line feeds inside a text") << LogWrites([](CCommLogFile& log) {
            log.WriteText("a\nb\n", 0);
            log.WriteText("c", 0);
        }) << QByteArray("a\r\nb\r\nc");
        QTest::newRow("empty texts show nothing") << LogWrites([](CCommLogFile& log) {
            log.WriteText("", 0);
            log.WriteText("", 2);
        }) << QByteArray();
        QTest::newRow("8-bit text as given")
            << LogWrites([](CCommLogFile& log) { log.WriteText("\xC3\xA9t\xC3\xA9", 0); })
            << QByteArray("\xC3\xA9t\xC3\xA9");
        QTest::newRow("plain text between makes a new labelled line") << LogWrites([](CCommLogFile& log) {
            log.WriteSourceText(1, ".");
            log.WriteText("x", 0);
            log.WriteSourceText(1, ".");
        }) << QByteArray("\r\nHost: .x\r\nHost: .");
        QTest::newRow("labels as the program sets them") << LogWrites([](CCommLogFile& log) {
            log.SetHostLabel("Host");
            log.SetRemoteLabel("MSP");
            log.WriteSourceText(2, "a");
            log.WriteSourceText(1, "b");
            log.WriteSourceText(3, "c");
        }) << QByteArray("\r\nMSP: a\r\nHost: b\r\nUnknown: c");
        QTest::newRow("initial remote label, replaced host label") << LogWrites([](CCommLogFile& log) {
            log.WriteSourceText(2, "a");
            log.SetHostLabel("PC");
            log.WriteSourceText(1, "b");
        }) << QByteArray("\r\nRemote: a\r\nPC: b");
        QTest::newRow("source 0 after plain text has no prefix") << LogWrites([](CCommLogFile& log) {
            log.WriteText("x", 0);
            log.WriteSourceText(0, "a");
        }) << QByteArray("xa");
        QTest::newRow("source 0 after labelled text is Unknown") << LogWrites([](CCommLogFile& log) {
            log.WriteSourceText(1, "a");
            log.WriteSourceText(0, "b");
        }) << QByteArray("\r\nHost: a\r\nUnknown: b");
        QTest::newRow("same source after a trailing line feed") << LogWrites([](CCommLogFile& log) {
            log.WriteSourceText(1, "a\n");
            log.WriteSourceText(1, "b");
        }) << QByteArray("\r\nHost: a\r\nb");
    }
    void viewAndFileGetTheSameText()
    {
        QFETCH(LogWrites, writes);
        QFETCH(QByteArray, file);
        Harness h;
        QCOMPARE(h.log.Open(LogName), 1);
        writes(h.log);
        h.log.Close();
        QCOMPARE(FileBytes(LogName), file);
        QCOMPARE(ViewText(h.view), QString::fromUtf8(file));
        QVERIFY(!h.view.document()->isUndoAvailable());
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    // 1990 lines of ten characters each (CR LF included) and a last line of the given length.
    void viewTrimsTenLinesFrom20000Characters_data()
    {
        QTest::addColumn<int>("lastLine");
        QTest::addColumn<bool>("trimmed");
        QTest::newRow("19999 characters") << 99 << false;
        QTest::newRow("20000 characters") << 100 << true;
    }
    void viewTrimsTenLinesFrom20000Characters()
    {
        QFETCH(int, lastLine);
        QFETCH(bool, trimmed);
        Harness h;
        QCOMPARE(h.log.Open(LogName), 1);
        for (int line = 0; line < 1990; ++line)
            h.log.WriteText(Numbered("line", line), 1);
        h.log.WriteText(std::string(static_cast<std::size_t>(lastLine), 'x'), 0);
        h.log.FlushView();
        QCOMPARE(ViewText(h.view).size(), 19900 + lastLine);

        h.log.WriteText("!", 0);
        h.log.FlushView();
        const QString text = ViewText(h.view);
        QCOMPARE(text.left(10), trimmed ? QStringLiteral("line0010\r\n") : QStringLiteral("line0000\r\n"));
        QCOMPARE(text.size(), 19900 + lastLine + 1 - (trimmed ? 100 : 0));
        QVERIFY(text.endsWith(QStringLiteral("x!")));
        QCOMPARE(h.view.verticalScrollBar()->value(), h.view.verticalScrollBar()->maximum());
        h.log.Close();
        QCOMPARE(FileBytes(LogName).size(), 19900 + lastLine + 1);
    }

    void wrappedPartsCountAsLinesWhenTrimming()
    {
        Harness h(300);
        std::string paragraph;
        for (int word = 0; word < 600; ++word)
            paragraph += Numbered("w", word) + ' ';
        h.log.WriteText(paragraph, 1);
        h.log.WriteText(std::string(20000 - paragraph.size() - 2, 'f'), 0);
        h.log.FlushView();
        const int wrapped = DisplayLines(h.view, h.view.document()->firstBlock());
        QVERIFY(wrapped > 20);
        // A new width drops the layout of every block, the first one far out of sight.
        h.view.resize(301, 200);
        h.view.resize(300, 200);

        h.log.WriteText("!", 0);
        h.log.FlushView();
        const QTextBlock first = h.view.document()->firstBlock();
        const QString rest = first.text();
        QVERIFY(rest.size() < static_cast<int>(paragraph.size()));
        QVERIFY(QString::fromStdString(paragraph).endsWith(rest));
        QVERIFY(rest.startsWith(QLatin1Char('w')));
        QCOMPARE(DisplayLines(h.view, first), wrapped - 10);
    }

    // A burst goes into the view in one append; the view must end up as if every piece had gone
    // in on its own, trims included, however the burst falls on the limit.
    void burstShowsAsPieceByPiece_data()
    {
        QTest::addColumn<int>("filled");
        QTest::addColumn<ViewPieces>("burst");

        std::string paragraph;
        for (int word = 0; word < 120; ++word)
            paragraph += Numbered("w", word) + ' ';

        // Each trim here takes ten wrapped lines of a paragraph, far more than ten short lines.
        QTest::newRow("dots of a long write behind wrapped lines, several trims")
            << 10 << Repeated(paragraph + "\r\n", 30) + ViewPieces{"Host", ": "} + Repeated(".", 3000);
        QTest::newRow("long wrapped lines, many trims")
            << 12000 << Repeated(paragraph, 1) + Repeated("\r\n", 1) + Repeated(paragraph + "\r\nmore ", 60);
        QTest::newRow("19 999: one character reaches the limit, the next trims")
            << 19999 << ViewPieces{"a", "b", "c", "d"};
        QTest::newRow("20 000: empty appends trim as well") << 20000 << ViewPieces{"", "", "a"};
        // CR LF, LF, CR, paragraph separator, frame mark: each ends a paragraph of the view.
        QTest::newRow("19 990: five kinds of line break, two characters each, reach the limit")
            << 19990 << ViewPieces{"\r\n", "\n", "\r", "\xE2\x80\xA9", "\xEF\xB7\x90", "a"};
        // Joined, "x\r" and "\ny" would make one CR LF, and the halves of "é" one character.
        QTest::newRow("CR ending a piece, LF starting the next, UTF-8 split between pieces")
            << 19995 << ViewPieces{"x\r", "\ny", "\r", "z", "\xC3", "\xA9", "\n"} + Repeated("\r", 30);
    }
    void burstShowsAsPieceByPiece()
    {
        QFETCH(int, filled);
        QFETCH(ViewPieces, burst);
        Harness oneByOne;
        Harness batched;
        FillView(oneByOne.log, filled);
        FillView(batched.log, filled);
        QCOMPARE(ViewText(batched.view).size(), filled);

        for (const std::string& piece : burst) {
            oneByOne.log.AppendToView(piece);
            oneByOne.log.FlushView();
            batched.log.AppendToView(piece);
        }
        batched.log.FlushView();

        const QString expected = ViewText(oneByOne.view);
        QVERIFY2(!expected.startsWith(QStringLiteral("line0000")), "the burst must cross the limit");
        QCOMPARE(ViewText(batched.view), expected);
        QCOMPARE(batched.view.verticalScrollBar()->value(), batched.view.verticalScrollBar()->maximum());
    }

    void pendingTextReachesTheView_data()
    {
        QTest::addColumn<Delivery>("delivery");
        QTest::newRow("next pass of the event loop") << Delivery::EventLoop;
        QTest::newRow("Flush") << Delivery::Flush;
        QTest::newRow("Close") << Delivery::Close;
        QTest::newRow("log destroyed") << Delivery::LogDestroyed;
    }
    void pendingTextReachesTheView()
    {
        QFETCH(Delivery, delivery);
        QPlainTextEdit view;
        test::ScriptedDialogs dialogs;
        auto log = std::make_unique<CCommLogFile>(&view, dialogs);
        QCOMPARE(log->Open(LogName), 1);
        log->WriteSourceText(1, ".");
        log->WriteSourceText(1, ".");
        QCOMPARE(ViewText(view), QString());

        switch (delivery) {
        case Delivery::EventLoop: QCoreApplication::processEvents(); break;
        case Delivery::Flush: log->Flush(); break;
        case Delivery::Close: log->Close(); break;
        case Delivery::LogDestroyed: log.reset(); break;
        }
        QCOMPARE(ViewText(view), QStringLiteral("\r\nHost: .."));
        // Nothing of a log that is gone may still be waiting for the event loop.
        log.reset();
        QCoreApplication::processEvents();
        QCOMPARE(ViewText(view), QStringLiteral("\r\nHost: .."));
    }

    void failedWriteIsToldOnce_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<FailingStep>("failingStep");
        QTest::newRow("link to /dev/full, buffer fills") << true << FailingStep::BufferFills;
        QTest::newRow("link to /dev/full, Flush") << true << FailingStep::Flush;
        QTest::newRow("link to /dev/full, Clear") << true << FailingStep::Clear;
        QTest::newRow("link to /dev/full, Close") << true << FailingStep::Close;
        QTest::newRow("/dev/full, buffer fills") << false << FailingStep::BufferFills;
        QTest::newRow("/dev/full, Close") << false << FailingStep::Close;
    }
    void failedWriteIsToldOnce()
    {
        QFETCH(bool, throughLink);
        QFETCH(FailingStep, failingStep);
        const QString full = QStringLiteral("/dev/full");
        if (!QFile::exists(full))
            QSKIP("this system has no /dev/full");
        const QString name = throughLink ? LogName : full;
        if (throughLink)
            QVERIFY(QFile::link(full, LogName));
        Harness h;
        QCOMPARE(h.log.Open(name), 1);
        h.log.WriteSourceText(1, ".");
        switch (failingStep) {
        case FailingStep::BufferFills:
            for (int line = 0; line < 3000 && h.dialogs.boxes.isEmpty(); ++line)
                h.log.WriteText(std::string(60, 'b'), 1);
            break;
        case FailingStep::Flush: h.log.Flush(); break;
        case FailingStep::Clear: h.log.Clear(); break;
        case FailingStep::Close: h.log.Close(); break;
        }
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        QCOMPARE(h.dialogs.boxes, QStringList{frame::ProgramName() + QStringLiteral("|Couldn't write the log file:\n") +
                                              name + QStringLiteral("\n") + reason +
                                              QStringLiteral("\nThe log goes on in the window only.|Exclamation|Ok")});

        h.log.WriteSourceText(1, "after");
        h.log.WriteSourceText(1, ".");
        h.log.Flush();
        const QString told = QStringLiteral("\r\n") + name + QStringLiteral(" could not be written: ") + reason +
                             QStringLiteral("; the log goes on in this window only");
        QVERIFY2(ViewText(h.view).endsWith(told + QStringLiteral("\r\nHost: after.")),
                 qPrintable(ViewText(h.view).right(200)));

        h.log.Clear();
        h.log.WriteText("after Clear", 0);
        h.log.Close();
        h.log.WriteText(", and Close", 0);
        h.log.FlushView();
        QCOMPARE(h.dialogs.boxes.size(), 1);
        QCOMPARE(ViewText(h.view), QStringLiteral("after Clear, and Close"));
    }

    void clearEmptiesViewAndFile()
    {
        Harness h;
        QCOMPARE(h.log.Open(LogName), 1);
        h.log.WriteSourceText(1, "before, still in the buffer");
        h.log.Clear();
        QCOMPARE(ViewText(h.view), QString());
        h.log.Flush();
        QCOMPARE(FileBytes(LogName), QByteArray());

        h.log.WriteSourceText(1, "after");
        h.log.Close();
        QCOMPARE(FileBytes(LogName), QByteArray("\r\nHost: after"));
        QCOMPARE(ViewText(h.view), QStringLiteral("\r\nHost: after"));
        QVERIFY(!h.view.document()->isUndoAvailable());
    }

    void secondRunReplacesTheFirst()
    {
        {
            Harness first;
            QCOMPARE(first.log.Open(LogName), 1);
            first.log.WriteText("first run, the longer one", 1);
        }
        QCOMPARE(FileBytes(LogName), QByteArray("first run, the longer one\r\n"));
        {
            Harness second;
            QCOMPARE(second.log.Open(LogName), 1);
            second.log.WriteText("second run", 1);
        }
        QCOMPARE(FileBytes(LogName), QByteArray("second run\r\n"));
    }

    void openWhileOpenIsRefusedQuietly()
    {
        Harness h;
        QCOMPARE(h.log.Open(LogName), 1);
        QCOMPARE(h.log.Open(QStringLiteral("Other.txt")), 0);
        h.log.WriteText("still the first file", 0);
        h.log.Close();
        QVERIFY(h.dialogs.boxes.isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("Other.txt")));
        QCOMPARE(FileBytes(LogName), QByteArray("still the first file"));
    }

    void openFailureShowsBoxAndWritesNoFile_data()
    {
        QTest::addColumn<Blocker>("blocker");
        QTest::newRow("read-only folder") << Blocker::ReadOnlyFolder;
        QTest::newRow("parent is a file") << Blocker::FileAsFolder;
    }
    void openFailureShowsBoxAndWritesNoFile()
    {
        QFETCH(Blocker, blocker);
        const QString path = QStringLiteral("blocked/") + LogName;
        if (blocker == Blocker::ReadOnlyFolder) {
            if (::geteuid() == 0)
                QSKIP("folder permissions do not hold for root");
            QVERIFY(QDir().mkdir(QStringLiteral("blocked")));
            QVERIFY(QFile::setPermissions(QStringLiteral("blocked"), QFile::ReadOwner | QFile::ExeOwner |
                                                                         QFile::ReadGroup | QFile::ExeGroup |
                                                                         QFile::ReadOther | QFile::ExeOther));
        } else {
            QFile plain(QStringLiteral("blocked"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        Harness h;
        QCOMPARE(h.log.Open(path), 0);
        QCOMPARE(h.dialogs.boxes, QStringList{frame::ProgramName() + QStringLiteral("|Couldn't open the log file:\n") +
                                              path + QStringLiteral("|Exclamation|Ok")});

        h.log.WriteSourceText(1, ".");
        h.log.WriteText("x", 1);
        h.log.Flush();
        h.log.Clear();
        h.log.WriteSourceText(2, "y");
        h.log.Close();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(ViewText(h.view), QStringLiteral("\r\nRemote: y"));
        QCOMPARE(h.dialogs.boxes.size(), 1);
    }

    void flushPutsBufferedTextOnDisk()
    {
        Harness h;
        QCOMPARE(h.log.Open(LogName), 1);
        h.log.WriteText("buffered", 1);
        QCOMPARE(FileBytes(LogName), QByteArray());
        h.log.Flush();
        QCOMPARE(FileBytes(LogName), QByteArray("buffered\r\n"));
    }

    void withoutViewTheFileIsStillWritten()
    {
        test::ScriptedDialogs dialogs;
        CCommLogFile broken(nullptr, dialogs);
        QCOMPARE(broken.Open(QStringLiteral("missing/") + LogName), 0);
        QCOMPARE(dialogs.boxes.size(), 1);

        CCommLogFile log(nullptr, dialogs);
        QCOMPARE(log.Open(LogName), 1);
        log.WriteText("plain", 1);
        log.WriteSourceText(1, "a\nb");
        log.AppendToView("not for the file");
        log.Clear();
        log.WriteSourceText(1, "c");
        log.Close();
        QCOMPARE(FileBytes(LogName), QByteArray("\r\nHost: c"));
    }

private:
    std::unique_ptr<QTemporaryDir> scratch_;
    QString home_;
};

}  // namespace vantor

QTEST_MAIN(vantor::CommLogFileTest)
#include "comm_log_file_test.moc"
