#include "comm_log_file.h"
#include "scripted_dialogs.h"
#include "user_dialogs.h"

#include <QDir>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

using LogWrites = std::function<void(vantor::CCommLogFile&)>;
Q_DECLARE_METATYPE(LogWrites)

namespace vantor {
namespace {

const QString kLogName = QStringLiteral("EventLog.txt");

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

enum class Blocker { ReadOnlyFolder, FileAsFolder };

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
        QCOMPARE(h.log.Open(kLogName), 1);
        writes(h.log);
        h.log.Close();
        QCOMPARE(FileBytes(kLogName), file);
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
        QCOMPARE(h.log.Open(kLogName), 1);
        for (int line = 0; line < 1990; ++line)
            h.log.WriteText(Numbered("line", line), 1);
        h.log.WriteText(std::string(static_cast<std::size_t>(lastLine), 'x'), 0);
        QCOMPARE(ViewText(h.view).size(), 19900 + lastLine);

        h.log.WriteText("!", 0);
        const QString text = ViewText(h.view);
        QCOMPARE(text.left(10), trimmed ? QStringLiteral("line0010\r\n") : QStringLiteral("line0000\r\n"));
        QCOMPARE(text.size(), 19900 + lastLine + 1 - (trimmed ? 100 : 0));
        QVERIFY(text.endsWith(QStringLiteral("x!")));
        QCOMPARE(h.view.verticalScrollBar()->value(), h.view.verticalScrollBar()->maximum());
        h.log.Close();
        QCOMPARE(FileBytes(kLogName).size(), 19900 + lastLine + 1);
    }

    void wrappedPartsCountAsLinesWhenTrimming()
    {
        Harness h(300);
        std::string paragraph;
        for (int word = 0; word < 600; ++word)
            paragraph += Numbered("w", word) + ' ';
        h.log.WriteText(paragraph, 1);
        h.log.WriteText(std::string(20000 - paragraph.size() - 2, 'f'), 0);
        const int wrapped = DisplayLines(h.view, h.view.document()->firstBlock());
        QVERIFY(wrapped > 20);
        // A new width drops the layout of every block, the first one far out of sight.
        h.view.resize(301, 200);
        h.view.resize(300, 200);

        h.log.WriteText("!", 0);
        const QTextBlock first = h.view.document()->firstBlock();
        const QString rest = first.text();
        QVERIFY(rest.size() < static_cast<int>(paragraph.size()));
        QVERIFY(QString::fromStdString(paragraph).endsWith(rest));
        QVERIFY(rest.startsWith(QLatin1Char('w')));
        QCOMPARE(DisplayLines(h.view, first), wrapped - 10);
    }

    void clearEmptiesViewAndFile()
    {
        Harness h;
        QCOMPARE(h.log.Open(kLogName), 1);
        h.log.WriteSourceText(1, "before, still in the buffer");
        h.log.Clear();
        QCOMPARE(ViewText(h.view), QString());
        h.log.Flush();
        QCOMPARE(FileBytes(kLogName), QByteArray());

        h.log.WriteSourceText(1, "after");
        h.log.Close();
        QCOMPARE(FileBytes(kLogName), QByteArray("\r\nHost: after"));
        QCOMPARE(ViewText(h.view), QStringLiteral("\r\nHost: after"));
        QVERIFY(!h.view.document()->isUndoAvailable());
    }

    void secondRunReplacesTheFirst()
    {
        {
            Harness first;
            QCOMPARE(first.log.Open(kLogName), 1);
            first.log.WriteText("first run, the longer one", 1);
        }
        QCOMPARE(FileBytes(kLogName), QByteArray("first run, the longer one\r\n"));
        {
            Harness second;
            QCOMPARE(second.log.Open(kLogName), 1);
            second.log.WriteText("second run", 1);
        }
        QCOMPARE(FileBytes(kLogName), QByteArray("second run\r\n"));
    }

    void openWhileOpenIsRefusedQuietly()
    {
        Harness h;
        QCOMPARE(h.log.Open(kLogName), 1);
        QCOMPARE(h.log.Open(QStringLiteral("Other.txt")), 0);
        h.log.WriteText("still the first file", 0);
        h.log.Close();
        QVERIFY(h.dialogs.boxes.isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("Other.txt")));
        QCOMPARE(FileBytes(kLogName), QByteArray("still the first file"));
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
        const QString path = QStringLiteral("blocked/") + kLogName;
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
        QCOMPARE(h.log.Open(kLogName), 1);
        h.log.WriteText("buffered", 1);
        QCOMPARE(FileBytes(kLogName), QByteArray());
        h.log.Flush();
        QCOMPARE(FileBytes(kLogName), QByteArray("buffered\r\n"));
    }

    void withoutViewTheFileIsStillWritten()
    {
        test::ScriptedDialogs dialogs;
        CCommLogFile broken(nullptr, dialogs);
        QCOMPARE(broken.Open(QStringLiteral("missing/") + kLogName), 0);
        QCOMPARE(dialogs.boxes.size(), 1);

        CCommLogFile log(nullptr, dialogs);
        QCOMPARE(log.Open(kLogName), 1);
        log.WriteText("plain", 1);
        log.WriteSourceText(1, "a\nb");
        log.AppendToView("not for the file");
        log.Clear();
        log.WriteSourceText(1, "c");
        log.Close();
        QCOMPARE(FileBytes(kLogName), QByteArray("\r\nHost: c"));
    }

private:
    std::unique_ptr<QTemporaryDir> scratch_;
    QString home_;
};

}  // namespace vantor

QTEST_MAIN(vantor::CommLogFileTest)
#include "comm_log_file_test.moc"
