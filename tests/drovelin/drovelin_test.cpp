// Drovelin against the simulated adapter and MSP430: its settings under its own company key, the
// status box and progress bar driven by the library's reports, the one-button sequences with
// their failure paths, and port changes.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>

#include "drovelin/drovelin_dialog.h"
#include "programs_support/program_fixture.h"

namespace vantor {

namespace {

using enum CDrovelinDlg::ControlId;
using Drovelin = test::Started<CDrovelinDlg>;
const QList<CDrovelinDlg::ControlId> Commands = {IdWriteFile, IdVerifyFile, IdResetTarget, IdPowerOff, IdVerify};

}  // namespace

class DrovelinTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { home_.InitTestCase(QStringLiteral("Drovelin")); }
    void init()
    {
        home_.Init();
        board_ = test::Msp430Board();
    }
    void cleanup()
    {
        drovelin_.reset();
        home_.Cleanup();
        board_.reset();
    }

    void firstRunStoresThreeValuesUnderItsCompany()
    {
        Start();
        QCOMPARE(drovelin_->Control<QLabel>(IdLibraryLine)->text(),
                 QStringLiteral("DLL v. ") + QString::fromUtf8(GetVersion_VANTOR()));
        QCOMPARE(drovelin_->Control<QLabel>(IdAdapterLine)->text(), QStringLiteral("Adapter v02.03, serial 12345678"));
        QVERIFY(drovelin_->Control<QCheckBox>(IdVerify)->isChecked());
        drovelin_->Control<QCheckBox>(IdVerify)->setChecked(false);
        drovelin_->dialog.close();
        QSettings stored(home_.ConfigFile("YourCompany", "Drovelin"), QSettings::IniFormat);
        stored.beginGroup(QStringLiteral("Options"));
        QCOMPARE(stored.childKeys(), (QStringList{"PatchFile", "Port", "VerifyWrites"}));
        QCOMPARE(stored.value("Port").toString(), QStringLiteral("COM1"));
        QCOMPARE(stored.value("VerifyWrites").toInt(), 0);
        QCOMPARE(stored.value("PatchFile").toString(), QStringLiteral("Patch.txt"));
    }

    void writeFileProgramsTheBoardAndEmptiesTheBar()
    {
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        QObject watching;  // the connections end with this test
        QList<int> positions;
        connect(Bar(), &QProgressBar::valueChanged, &watching, [&](int value) { positions << value; });
        QStringList statuses;
        connect(Status(), &QLineEdit::textChanged, &watching, [&](const QString& text) { statuses << text; });
        drovelin_->dialogs.fileAnswers << test::Choose(image, 1);
        board_->ClearRecords();
        drovelin_->Click(IdWriteFile);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes), QString());
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 8),
                 (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
        QCOMPARE(test::Calls(*board_).last(), QStringLiteral("off"));
        QCOMPARE(drovelin_->Control<QLabel>(IdTargetLine)->text(), QStringLiteral("Target F149, v 1.30"));
        QVERIFY(statuses.contains(QStringLiteral("Initializing target")));
        QVERIFY(statuses.contains(QStringLiteral("Writing file")));
        QVERIFY(positions.contains(100));
        QCOMPARE(Bar()->value(), 0);
        QCOMPARE(drovelin_->Enabled(Commands).size(), Commands.size());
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
        drovelin_->dialogs.fileAnswers << test::Choose(image, filter);
        drovelin_->Click(IdWriteFile);
        test::CheckFurtherFilterResult(drovelin_->dialogs, *board_, image, refusal, written);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(drovelin_->Enabled(Commands).size(), Commands.size());
    }

    void storedVerifyWritesZeroWritesWithoutReadingBack()
    {
        {
            settings::SettingsStore earlier(QStringLiteral("YourCompany"), QStringLiteral("Drovelin"));
            earlier.WriteInt("Options", "VerifyWrites", 0);
            QVERIFY(earlier.Sync());
        }
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        QVERIFY(!drovelin_->Control<QCheckBox>(IdVerify)->isChecked());
        drovelin_->dialogs.fileAnswers << test::Choose(image, 1);
        board_->ClearRecords();
        drovelin_->Click(IdWriteFile);
        const QStringList calls = test::Calls(*board_);
        QCOMPARE(calls.mid(calls.indexOf(QStringLiteral("write"))).count(QStringLiteral("read")), 0);
    }

    void theFilterGivesTheFileType_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("filter");
        QTest::newRow("first filter: TI-TXT") << test::SmallImage << 1;
        QTest::newRow("second filter: Intel HEX, whatever the name") << test::SmallImageHex << 2;
    }
    void theFilterGivesTheFileType()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, filter);
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), content);
        Start();
        drovelin_->dialogs.fileAnswers << test::Choose(image, filter);
        drovelin_->Click(IdWriteFile);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes), QString());
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 2), (std::vector<uint8_t>{0x31, 0x40}));
    }

    void aFailedInitialisationShowsOneBoxAndStops()
    {
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        drovelin_->dialogs.fileAnswers << test::Choose(image, 1);
        // The board goes away under the open port: the first write to it fails.
        board_->server.Stop();
        drovelin_->Click(IdWriteFile);
        QCOMPARE(drovelin_->dialogs.boxes.size(), 1);
        QVERIFY(drovelin_->dialogs.boxes[0].startsWith(QStringLiteral("Drovelin|")));
        QCOMPARE(drovelin_->Enabled(Commands).size(), Commands.size());
        QCOMPARE(Bar()->value(), 0);
    }

    void aFailedWriteShowsItsBoxThenPowersOff()
    {
        sim::BslFaults faults;
        faults.refuseFrame = 4;  // mass erase, password, version read, then the first write
        board_ = test::Msp430Board(faults);
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        drovelin_->dialogs.fileAnswers << test::Choose(image, 1);
        drovelin_->Click(IdWriteFile);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes),
                 QStringLiteral("Drovelin|Ack failed, returned A0|Exclamation|Ok"));
        QCOMPARE(test::Calls(*board_).last(), QStringLiteral("off"));
        QCOMPARE(Status()->text(), QStringLiteral("Target powered down"));
    }

    void progressReportsDriveBarAndStatus_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("status");
        QTest::newRow("201") << 201 << "Initializing target";
        QTest::newRow("202") << 202 << "Resetting target";
        QTest::newRow("203") << 203 << "Writing file";
        QTest::newRow("204") << 204 << "Reading file";
        QTest::newRow("205") << 205 << "Verifying file";
        QTest::newRow("another code moves only the bar") << 300 << "before";
    }
    void progressReportsDriveBarAndStatus()
    {
        QFETCH(int, operation);
        QFETCH(QString, status);
        Start();
        Status()->setText(QStringLiteral("before"));
        const NotifyProgressRecord progress{operation, 40, 100};
        drovelin_->dialog.OnLibraryNotify(NotifyProgress, &progress);
        QCOMPARE(Status()->text(), status);
        QCOMPARE(Bar()->value(), 40);
        // An empty status text changes nothing; a text replaces the status.
        const NotifyTextRecord empty{1, ""};
        drovelin_->dialog.OnLibraryNotify(NotifyText, &empty);
        QCOMPARE(Status()->text(), status);
        const NotifyTextRecord text{0, "Mass erase successful"};
        drovelin_->dialog.OnLibraryNotify(NotifyText, &text);
        QCOMPARE(Status()->text(), QStringLiteral("Mass erase successful"));
    }

    void resetMovesTheBarPowerOffDoesNot()
    {
        Start();
        QObject watching;  // the connection ends with this test
        QList<int> positions;
        connect(Bar(), &QProgressBar::valueChanged, &watching, [&](int value) { positions << value; });
        drovelin_->Click(IdPowerOff);
        QVERIFY(std::all_of(positions.begin(), positions.end(), [](int value) { return value == 0; }));
        drovelin_->Click(IdResetTarget);
        QVERIFY(positions.contains(100));
        QCOMPARE(Status()->text().isEmpty(), false);
        QCOMPARE(Bar()->value(), 0);
    }

    void failedPortChangeThenAWorkingOne()
    {
        Start();
        auto* list = drovelin_->Control<QComboBox>(IdPortList);
        const QString missing = home_.Work(QStringLiteral("unplugged"));
        list->addItem(missing);
        Choose(list, missing);
        QCOMPARE(drovelin_->dialogs.boxes.size(), 2);
        QCOMPARE(drovelin_->dialogs.boxes[1], QStringLiteral("Comm Port Error|Failed to open bootloader port.  "
                                                             "Reopen before attempting to use application|None|Ok"));
        QCOMPARE(drovelin_->Enabled(Commands), QStringList{});
        QVERIFY(list->isEnabled());
        Choose(list, Port());
        QCOMPARE(drovelin_->dialogs.boxes.size(), 2);
        QCOMPARE(drovelin_->Enabled(Commands).size(), Commands.size());
    }

    void aPortChangeDuringACommandWaitsForIt()
    {
        auto second = test::Msp430Board();
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        auto* list = drovelin_->Control<QComboBox>(IdPortList);
        const QString other = QString::fromStdString(second->Path());
        list->addItem(other);
        bool asked = false;
        const auto watch = connect(Status(), &QLineEdit::textChanged, this, [&](const QString& text) {
            if (!asked && text == QLatin1String("Writing file")) {
                asked = true;
                Choose(list, other);
            }
        });
        drovelin_->dialogs.fileAnswers << test::Choose(image, 1);
        drovelin_->Click(IdWriteFile);
        disconnect(watch);
        QVERIFY(asked);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes), QString());
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 2), (std::vector<uint8_t>{0x31, 0x40}));
        // Once the command is over, the port moves to the newest choice.
        QTRY_COMPARE(second->Commands().empty(), false);
        QCOMPARE(list->currentText(), other);
        QCOMPARE(IsOpen_VANTOR(), 1);
    }

    void theFileDialogOpensWhereTheLastImageWas()
    {
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        drovelin_->dialogs.fileAnswers << frame::FileChoice{} << test::Choose(image, 1) << frame::FileChoice{};
        drovelin_->Click(IdVerifyFile);
        drovelin_->Click(IdVerifyFile);
        drovelin_->Click(IdVerifyFile);
        QCOMPARE(drovelin_->dialogs.fileDialogs.value(0).section(QLatin1Char('|'), 2), QString());
        QCOMPARE(drovelin_->dialogs.fileDialogs.value(2).section(QLatin1Char('|'), 2), QFileInfo(image).absolutePath());
    }

    // A port given for this run is stored only when the user picks it in the list.
    void thePortForThisRunIsStoredOnlyWhenPicked_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::newRow("not picked") << false;
        QTest::newRow("picked") << true;
    }
    void thePortForThisRunIsStoredOnlyWhenPicked()
    {
        QFETCH(bool, picked);
        {
            settings::SettingsStore earlier(QStringLiteral("YourCompany"), QStringLiteral("Drovelin"));
            earlier.WriteString("Options", "Port", "COM2");
            QVERIFY(earlier.Sync());
        }
        Start();
        if (picked)
            Choose(drovelin_->Control<QComboBox>(IdPortList), Port());
        drovelin_->dialog.close();
        QSettings stored(home_.ConfigFile("YourCompany", "Drovelin"), QSettings::IniFormat);
        QCOMPARE(stored.value("Options/Port").toString(), picked ? Port() : QStringLiteral("COM2"));
    }

    void aSettingsFileThatCannotBeWrittenShowsOneBox()
    {
        QDir().mkpath(home_.ConfigFile("YourCompany", "Drovelin"));
        Start();
        drovelin_->dialog.close();
        QCOMPARE(drovelin_->dialogs.boxes.size(), 1);
        QVERIFY2(drovelin_->dialogs.boxes[0].contains(home_.ConfigFile("YourCompany", "Drovelin")),
                 qPrintable(drovelin_->dialogs.boxes[0]));
    }

    void accessibleNames()
    {
        Start();
        auto name = [&](CDrovelinDlg::ControlId id) {
            return QAccessible::queryAccessibleInterface(drovelin_->Control(id))->text(QAccessible::Name);
        };
        QCOMPARE(name(IdStatus), QStringLiteral("Status"));
        QCOMPARE(name(IdProgress), QStringLiteral("Progress"));
        QCOMPARE(name(IdWriteFile), QStringLiteral("Write File..."));
        QCOMPARE(name(IdVerify), QStringLiteral("With Verify"));
        for (const auto id : {IdTargetLine, IdAdapterLine, IdLibraryLine})
            QCOMPARE(drovelin_->Control(id)->accessibleName(), QString());
    }

    // Under Xvfb (ctest drovelin_window): Write File... and Verify File... clicked in the real
    // window on a real display server.
    void realWindowWritesAndVerifies()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (ctest runs this under Xvfb)");
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        Start();
        QVERIFY(drovelin_->active);
        drovelin_->dialogs.fileAnswers << test::Choose(image, 1) << test::Choose(image, 1);
        drovelin_->Click(IdWriteFile);
        QVERIFY(test::ShownAsDrawn(drovelin_->dialog));
        drovelin_->Click(IdVerifyFile);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes), QString());
        QCOMPARE(test::TargetOf(*board_).Dump(0xF000, 8),
                 (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
        const QString folder = qEnvironmentVariable("VANTOR_SCREENSHOT_DIR");
        QVERIFY(test::ShownAsDrawn(drovelin_->dialog));  // the re-enabled buttons reach the screen
        if (!folder.isEmpty())
            drovelin_->dialog.screen()->grabWindow(drovelin_->dialog.winId()).save(folder + "/drovelin.png");
    }

private:
    QString Port() const { return QString::fromStdString(board_->Path()); }
    void Start()
    {
        drovelin_ = std::make_unique<Drovelin>(QStringLiteral("YourCompany"), QStringLiteral("Drovelin"), Port());
        QVERIFY(drovelin_->active);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes), QString());
    }
    QProgressBar* Bar() { return drovelin_->Control<QProgressBar>(IdProgress); }
    QLineEdit* Status() { return drovelin_->Control<QLineEdit>(IdStatus); }
    static void Choose(QComboBox* list, const QString& name)
    {
        list->setCurrentIndex(list->findText(name));
        emit list->activated(list->currentIndex());
    }

    test::TestHome home_;
    std::unique_ptr<test::SimulatedBoard> board_;
    std::unique_ptr<Drovelin> drovelin_;
};

}  // namespace vantor

QTEST_MAIN(vantor::DrovelinTest)
#include "drovelin_test.moc"
