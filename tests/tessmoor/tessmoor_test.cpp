// Tessmoor against the simulated adapter and MSP430: its settings, the Write File... and
// Verify File... sequences with their failure paths, the port list that stays usable, and a port
// change asked for while a command runs.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <functional>

#include "tessmoor/tessmoor_fixture.h"

namespace vantor {

namespace {

using enum CTessmoorDlg::ControlId;
using test::Tessmoor;
const auto& Commands = test::TessmoorCommands;

QString Box(const QString& text)
{
    return QStringLiteral("Tessmoor|%1|Exclamation|Ok").arg(text);
}

}  // namespace

class TessmoorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { home_.InitTestCase(QStringLiteral("Tessmoor")); }
    void init()
    {
        home_.Init();
        board_ = test::Msp430Board();
    }
    void cleanup()
    {
        tessmoor_.reset();
        home_.Cleanup();
        board_.reset();
    }

    void firstRunStoresExactlyThreeValues()
    {
        Start();
        QVERIFY(tessmoor_->Control<QCheckBox>(IdVerify)->isChecked());
        QCOMPARE(tessmoor_->Enabled(Commands).size(), Commands.size());
        tessmoor_->dialog.close();
        QSettings stored(home_.ConfigFile("Quorvane", "Tessmoor"), QSettings::IniFormat);
        QCOMPARE(stored.childGroups(), QStringList{"Options"});
        stored.beginGroup(QStringLiteral("Options"));
        QCOMPARE(stored.childKeys(), (QStringList{"PatchFile", "Port", "Verify"}));
        QCOMPARE(stored.value("Port").toString(), QStringLiteral("COM1"));  // the run's --port is not stored
        QCOMPARE(stored.value("Verify").toInt(), 1);
        QCOMPARE(stored.value("PatchFile").toString(), QStringLiteral("Patch.txt"));
    }

    void writeFileRunsTheWholeSequence()
    {
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        board_->ClearRecords();
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        const QStringList calls = test::Calls(*board_);
        QCOMPARE(board_->Commands().front(), "ADBSI");  // a power cycle first: supply off
        QVERIFY(calls.contains(QStringLiteral("mass erase")));
        QCOMPARE(calls.last(), QStringLiteral("off"));
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 8),
                 (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
        QCOMPARE(tessmoor_->Control<QLabel>(IdTargetLine)->text(), QStringLiteral("Target F149, v 1.30"));
        // Password step, target line, the write's texts, a line break, the power-off texts.
        const QString log = Log();
        const auto target = log.indexOf(QStringLiteral("Target F149, v 1.30"));
        const auto written = log.indexOf(QStringLiteral("Write (with verify) completed successfully"), target);
        const auto off = log.indexOf(QStringLiteral("Powering down target"), written);
        QVERIFY2(target > 0 && written > target && off > written, qPrintable(log));
        QCOMPARE(tessmoor_->Enabled(Commands).size(), Commands.size());
    }

    void verifyFileUsesTheImagesOwnPasswordAndErasesNothing()
    {
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1) << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        board_->ClearRecords();
        tessmoor_->Click(IdVerifyFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        const QStringList calls = test::Calls(*board_);
        QVERIFY(!calls.contains(QStringLiteral("mass erase")));
        QVERIFY(calls.contains(QStringLiteral("password")));
        QCOMPARE(calls.last(), QStringLiteral("off"));
    }

    void storedVerifyZeroWritesWithoutReadingBack()
    {
        {
            settings::SettingsStore earlier(QStringLiteral("Quorvane"), QStringLiteral("Tessmoor"));
            earlier.WriteInt("Options", "Verify", 0);
            QVERIFY(earlier.Sync());
        }
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        QVERIFY(!tessmoor_->Control<QCheckBox>(IdVerify)->isChecked());
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        board_->ClearRecords();
        tessmoor_->Click(IdWriteFile);
        const QStringList calls = test::Calls(*board_);
        QCOMPARE(calls.mid(calls.indexOf(QStringLiteral("write"))).count(QStringLiteral("read")), 0);
        QVERIFY(Log().contains(QStringLiteral("Write completed successfully")));
    }

    void theSecondFilterMeansIntelHexWhateverTheName()
    {
        const QString image = home_.WriteFile(QStringLiteral("named-like-text.txt"), test::SmallImageHex);
        Start();
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 2);
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 2), (std::vector<uint8_t>{0x31, 0x40}));
    }

    // The further filters: each names its type whatever the file's name, all images lets the
    // content tell it, and a file the type's reader refuses never reaches the board.
    void furtherFiltersWriteTheirType_data() { test::FurtherFilterRows(); }
    void furtherFiltersWriteTheirType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, filter);
        QFETCH(QString, refusal);
        QFETCH(bool, written);
        const QString image = home_.WriteFile(name, bytes);
        Start();
        board_->ClearRecords();
        tessmoor_->dialogs.fileAnswers << test::Choose(image, filter);
        tessmoor_->Click(IdWriteFile);
        test::CheckFurtherFilterResult(tessmoor_->dialogs, *board_, image, refusal, written);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(tessmoor_->Enabled(Commands).size(), Commands.size());
    }

    void withoutAPortWriteFileShowsNothing()
    {
        Start();
        Close_VANTOR();
        tessmoor_->Click(IdWriteFile);
        tessmoor_->Click(IdVerifyFile);
        QCOMPARE(tessmoor_->dialogs.fileDialogs, QStringList{});
        QCOMPARE(tessmoor_->dialogs.boxes, QStringList{});
    }

    void aFailedMassEraseStopsWithoutPowerOff()
    {
        sim::BslFaults faults;
        faults.refuseFrame = 1;
        board_ = test::Msp430Board(faults);
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        board_->ClearRecords();
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), Box(QStringLiteral("Ack failed, returned A0")));
        QVERIFY(Log().endsWith(QStringLiteral("\nAck failed, returned A0")));
        const QStringList calls = test::Calls(*board_);
        QVERIFY(!calls.contains(QStringLiteral("write")));
        QVERIFY(!calls.contains(QStringLiteral("off")));  // left powered, as the library left it
        QCOMPARE(tessmoor_->Enabled(Commands).size(), Commands.size());
    }

    void aFailedWriteShowsItsBoxThenPowersOff()
    {
        sim::BslFaults faults;
        faults.refuseFrame = 4;  // mass erase, password, version read, then the first write
        board_ = test::Msp430Board(faults);
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(tessmoor_->dialogs.boxes.size(), 1);
        const QString error = tessmoor_->dialogs.boxes[0].section(QLatin1Char('|'), 1, 1);
        const QString log = Log();
        QVERIFY2(log.indexOf(QStringLiteral("\n") + error) < log.lastIndexOf(QStringLiteral("Powering down target")),
                 qPrintable(log));
        QCOMPARE(test::Calls(*board_).last(), QStringLiteral("off"));
    }

    void failedPortChangeThenAWorkingOne()
    {
        const QString missing = home_.Work(QStringLiteral("unplugged"));
        {
            settings::SettingsStore earlier(QStringLiteral("Quorvane"), QStringLiteral("Tessmoor"));
            earlier.WriteString("Options", "Port", missing);
            QVERIFY(earlier.Sync());
        }
        // The start fails on the stored port, whose name the list keeps.
        Tessmoor* tessmoor = Start(QString());
        QCOMPARE(tessmoor->dialogs.boxes.size(), 1);
        QVERIFY(Log().contains(QStringLiteral("Couldn't open")));
        QCOMPARE(tessmoor->Enabled(Commands), QStringList{});
        auto* list = tessmoor->Control<QComboBox>(IdPortList);
        QVERIFY(list->isEnabled());
        QCOMPARE(list->currentText(), missing);

        list->addItem(Port());
        Choose(list, Port());
        QCOMPARE(tessmoor->dialogs.boxes.size(), 1);
        QCOMPARE(tessmoor->Enabled(Commands).size(), Commands.size());
        QCOMPARE(tessmoor->Control<QLabel>(IdAdapterLine)->text(), QStringLiteral("Adapter v02.03, serial 12345678"));

        Choose(list, missing);
        QCOMPARE(tessmoor->dialogs.boxes.size(), 3);
        QCOMPARE(tessmoor->dialogs.boxes[2], QStringLiteral("Comm Port Error|Failed to open bootloader port.  "
                                                            "Reopen before attempting to use application|None|Ok"));
        QCOMPARE(tessmoor->Enabled(Commands), QStringList{});
    }

    void aPortChangeDuringACommandWaitsForIt()
    {
        auto second = test::Msp430Board();
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        auto* list = tessmoor_->Control<QComboBox>(IdPortList);
        const QString other = QString::fromStdString(second->Path());
        list->addItem(other);
        // The user picks another port while the write runs: the library dispatches events then.
        QVERIFY(WriteFileActingWhileWriting(image, [&] { Choose(list, other); }));
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 2), (std::vector<uint8_t>{0x31, 0x40}));
        QTRY_VERIFY(Log().contains(QStringLiteral("Opened port ") + other));
        QCOMPARE(list->currentText(), other);
        QCOMPARE(IsOpen_VANTOR(), 1);
    }

    void aboutBoxAndAccessibleNames()
    {
        Start();
        QString shown;
        QTimer::singleShot(0, this, [&] {
            if (QWidget* about = QApplication::activeModalWidget()) {
                shown = about->windowTitle() + QLatin1Char('|') + about->findChildren<QLabel*>().value(1)->text();
                about->close();
            }
        });
        QTest::keyClick(&tessmoor_->dialog, Qt::Key_F1);
        QCOMPARE(shown, QStringLiteral("About Tessmoor|Tessmoor Version 1.2.0"));
        auto name = [&](CTessmoorDlg::ControlId id) {
            return QAccessible::queryAccessibleInterface(tessmoor_->Control(id))->text(QAccessible::Name);
        };
        QCOMPARE(name(IdLogView), QStringLiteral("Event log"));
        QCOMPARE(name(IdWriteFile), QStringLiteral("Write File..."));
        QCOMPARE(name(IdVerify), QStringLiteral("With Verify"));
        QCOMPARE(tessmoor_->Control(IdTargetLine)->accessibleName(), QString());
    }

    // Every image the strict check refuses is refused before anything goes to the board: the
    // board keeps what it held and the adapter sees not one command.
    void badImagesNeverReachTheBoard_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QString>("reason");
        const QByteArray cutAtLineEnd = test::SmallImage.left(test::SmallImage.indexOf("@FFE0"));
        const QByteArray cutMidLine =
            test::SmallImage.left(test::SmallImage.indexOf("00 F0 00 F0 00 F0 00 F0 00 F0\nq"));
        QTest::newRow("empty") << QByteArray() << 1 << false << "";
        QTest::newRow("only q") << QByteArray("q\n") << 1 << false << "";
        QTest::newRow("TI-TXT cut at a line end") << cutAtLineEnd << 1 << false << "cut short";
        QTest::newRow("TI-TXT cut mid-line") << cutMidLine << 1 << false << "cut short";
        QTest::newRow("Intel HEX cut") << test::SmallImageHex.left(60) << 2 << false << "";
        QTest::newRow("TI-TXT under the Intel HEX filter") << test::SmallImage << 2 << false << "line 1";
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage\n") << 1 << false << "line 1";
        QTest::newRow("a tab at a line start") << QByteArray("@F000\n\t31 40\nq\n") << 1 << false << "line 2";
        QTest::newRow("verify: empty") << QByteArray() << 1 << true << "";
        QTest::newRow("verify: TI-TXT under the Intel HEX filter") << test::SmallImage << 2 << true << "line 1";
    }
    void badImagesNeverReachTheBoard()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, filter);
        QFETCH(bool, verify);
        QFETCH(QString, reason);
        const QString good = home_.WriteFile(QStringLiteral("good.txt"), test::SmallImage);
        const QString bad = home_.WriteFile(QStringLiteral("bad.img"), bytes);
        Start();
        tessmoor_->dialogs.fileAnswers << test::Choose(good, 1) << test::Choose(bad, filter);
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        board_->ClearRecords();
        tessmoor_->Click(verify ? IdVerifyFile : IdWriteFile);
        QCOMPARE(tessmoor_->dialogs.boxes.size(), 1);
        const QString text = tessmoor_->dialogs.boxes[0].section(QLatin1Char('|'), 1, 1);
        QVERIFY2(text.contains(bad) && text.contains(reason), qPrintable(text));
        QVERIFY(Log().endsWith(QStringLiteral("\n") + text));
        QCOMPARE(board_->Commands(), std::vector<std::string>{});
        QCOMPARE(test::Calls(*board_), QStringList{});
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 8),
                 (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
        QCOMPARE(tessmoor_->Enabled(Commands).size(), Commands.size());
    }

    void aDeletedImageNeverReachesTheBoard()
    {
        Start();
        board_->ClearRecords();
        tessmoor_->dialogs.fileAnswers << test::Choose(home_.Work(QStringLiteral("gone.txt")), 1);
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(tessmoor_->dialogs.boxes.size(), 1);
        QCOMPARE(board_->Commands(), std::vector<std::string>{});
    }

    // A termination signal while a box waits for the user: the box closes as its close button
    // would, the command finishes, the window ends, the port is closed and the settings stored.
    void aSignalUnderABoxEndsTheProgram()
    {
        sim::BslFaults faults;
        faults.refuseFrame = 1;
        board_ = test::Msp430Board(faults);
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        tessmoor_->dialogs.whileShown = [this](const QString&) { tessmoor_->dialog.EndOnSignal(); };
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        QTRY_VERIFY(tessmoor_->dialog.HasEnded());
        QCOMPARE(IsOpen_VANTOR(), 0);
        QVERIFY(QFile::exists(home_.ConfigFile("Quorvane", "Tessmoor")));
        QVERIFY(FileBytes(QStringLiteral("EventLog.txt")).endsWith("Closed comm port\r\n"));
    }

    // A signal in the middle of a write: the write stops between two frames, the target is
    // powered off, the log says the write was stopped, and the window ends.
    void aSignalDuringAWriteStopsItAndPowersOff()
    {
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        board_->ClearRecords();
        QVERIFY(WriteFileActingWhileWriting(image, [this] { tessmoor_->dialog.EndOnSignal(); }));
        QTRY_VERIFY(tessmoor_->dialog.HasEnded());
        const QByteArray log = FileBytes(QStringLiteral("EventLog.txt"));
        QVERIFY2(log.contains("Write stopped on request after"), log.constData());
        QVERIFY(!log.contains("completed successfully"));
        const QStringList calls = test::Calls(*board_);
        QCOMPARE(calls.mid(calls.lastIndexOf(QStringLiteral("write"))).count(QStringLiteral("off")), 1);
        QCOMPARE(IsOpen_VANTOR(), 0);
    }

    // A port change and a close request that both arrive during a write run in the order they
    // came, and nothing opens a port after the window has shut down.
    void aPortChangeAndACloseDuringAWrite_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("port, then close") << false;
        QTest::newRow("close, then port") << true;
    }
    void aPortChangeAndACloseDuringAWrite()
    {
        QFETCH(bool, closeFirst);
        auto second = test::Msp430Board();
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        auto* list = tessmoor_->Control<QComboBox>(IdPortList);
        const QString other = QString::fromStdString(second->Path());
        list->addItem(other);
        QVERIFY(WriteFileActingWhileWriting(image, [&] {
            if (closeFirst)
                tessmoor_->dialog.close();
            Choose(list, other);
            if (!closeFirst)
                tessmoor_->dialog.close();
        }));
        QTRY_VERIFY(tessmoor_->dialog.HasEnded());
        // Whatever was queued has had its turn: none of it opened a port.
        QVERIFY(test::EventLoopCaughtUp());
        QCOMPARE(IsOpen_VANTOR(), 0);
        const QByteArray log = FileBytes(QStringLiteral("EventLog.txt"));
        QVERIFY(log.endsWith("Closed comm port\r\n"));
        QCOMPARE(log.contains(("Opened port " + other).toUtf8()), !closeFirst);
    }

    // The device behind the port went away and came back as another node behind the same name
    // (a USB adapter pulled and put back): the next command opens the port again by itself.
    void theNextCommandReopensAPortWhoseDeviceWentAway()
    {
        const QString link = home_.Work(QStringLiteral("ttyBSL"));
        QVERIFY(QFile::link(Port(), link));
        Start(link);
        QVERIFY(tessmoor_->active);
        auto replacement = test::Msp430Board();
        QFile::remove(link);
        QVERIFY(QFile::link(QString::fromStdString(replacement->Path()), link));
        board_.reset();
        replacement->ClearRecords();
        tessmoor_->Click(IdPowerOff);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QVERIFY2(Log().contains(QStringLiteral("went away; opening the port again")), qPrintable(Log()));
        // The open, the adapter's reset and the command itself all reached the new device.
        const std::vector<std::string> commands = replacement->Commands();
        QVERIFY(commands.size() >= 2);
        QCOMPARE(commands.back(), "ADBSI");
        board_ = std::move(replacement);
    }

    // The device goes away in the middle of a write (a USB adapter pulled): the box says so in
    // words after the library's text, which the log keeps as it is.
    void aDeviceThatWentAwayMidWriteIsSaidInWords()
    {
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        QVERIFY(WriteFileActingWhileWriting(image, [this] { board_.reset(); }));
        const QString boxes = test::Lines(tessmoor_->dialogs.boxes);
        QVERIFY2(boxes.contains(QStringLiteral("Port failed, 00000005\n\nThe serial device went away: it was "
                                               "unplugged or lost its power. Connect it again; the next command opens "
                                               "the port again.|Exclamation|Ok")),
                 qPrintable(boxes));
        QVERIFY2(!Log().contains(QStringLiteral("went away")), qPrintable(Log()));
    }

    void aSettingsFileThatCannotBeWrittenIsLogged()
    {
        QDir().mkpath(home_.ConfigFile("Quorvane", "Tessmoor"));
        Start();
        QVERIFY(tessmoor_->dialog.SaveSettings() == 0);
        QVERIFY2(Log().contains(QStringLiteral("Settings (%1)").arg(home_.ConfigFile("Quorvane", "Tessmoor"))),
                 qPrintable(Log()));
    }

    // Under Xvfb (ctest tessmoor_window): Write File... and Verify File... clicked in the real
    // window on a real display server.
    void realWindowWritesAndVerifies()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (ctest runs this under Xvfb)");
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        QVERIFY(tessmoor_->active);
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1) << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        QVERIFY(test::ShownAsDrawn(tessmoor_->dialog));
        tessmoor_->Click(IdVerifyFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QVERIFY(Log().contains(QStringLiteral("Verify completed successfully")) ||
                Log().contains(QStringLiteral("Verify successful")));
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 8),
                 (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
        const QString folder = qEnvironmentVariable("VANTOR_SCREENSHOT_DIR");
        QVERIFY(test::ShownAsDrawn(tessmoor_->dialog));  // the re-enabled buttons reach the screen
        if (!folder.isEmpty())
            tessmoor_->dialog.screen()->grabWindow(tessmoor_->dialog.winId()).save(folder + "/tessmoor.png");
    }

private:
    QString Port() const { return QString::fromStdString(board_->Path()); }
    Tessmoor* Start(const QString& port)
    {
        tessmoor_ = std::make_unique<Tessmoor>(QStringLiteral("Quorvane"), QStringLiteral("Tessmoor"), port);
        return tessmoor_.get();
    }
    void Start()
    {
        Start(Port());
        QVERIFY(tessmoor_->active);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
    }
    QString Log() { return tessmoor_->Log(); }
    // Clicks Write File... with image and, once the log shows the write under way (the library
    // dispatches events then), does what a user or the system does in the middle of it. True when
    // that happened.
    bool WriteFileActingWhileWriting(const QString& image, const std::function<void()>& act)
    {
        bool acted = false;
        const auto watch =
            connect(tessmoor_->Control<QPlainTextEdit>(IdLogView), &QPlainTextEdit::textChanged, this, [&] {
                if (!acted && ViewText().contains(QStringLiteral("Writing"))) {
                    acted = true;
                    act();
                }
            });
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        disconnect(watch);
        return acted;
    }
    // What the view shows now; for handlers of its own change signal, which must not append.
    QString ViewText() { return tessmoor_->Control<QPlainTextEdit>(IdLogView)->toPlainText(); }
    static QByteArray FileBytes(const QString& path) { return test::FileBytes(path); }
    static void Choose(QComboBox* list, const QString& name)
    {
        list->setCurrentIndex(list->findText(name));
        emit list->activated(list->currentIndex());
    }

    test::TestHome home_;
    std::unique_ptr<test::SimulatedBoard> board_;
    std::unique_ptr<Tessmoor> tessmoor_;
};

}  // namespace vantor

QTEST_MAIN(vantor::TessmoorTest)
#include "tessmoor_test.moc"
