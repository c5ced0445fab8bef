// Marlquin started, configured and logging: the real dialog on the offscreen platform, the real
// library, and the simulated adapter on a pseudo-terminal. Boxes go to a scripted seam.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "marlquin/marlquin_fixture.h"
#include "settings/settings_store.h"
#include "support/simulated_board.h"
#include "vantor.h"

namespace vantor {

class MarlquinTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Marlquin"));
        // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them
        // runs against the real user's profile.
        QVERIFY(home_.isValid());
        // The settings' folder is fixed once per process; every test starts from an empty profile.
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        // The key that protects stored passwords is kept below this folder (see
        // passwordsWhoseKeyIsGoneAreKeptAndExplained). init() does not clear it, so a key made in
        // one test is still there for the next.
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // Qt Test calls this before each test function, and again before each data row.
    void init()
    {
        // Only the settings go; the data folder beside them stays.
        QDir(home_.filePath(QStringLiteral("config"))).removeRecursively();
        work_ = std::make_unique<QTemporaryDir>();
        // The event log and the patch file are opened by bare name, so the current folder decides
        // where they are found. A new one per test keeps one test's EventLog.txt out of the next.
        QVERIFY(QDir::setCurrent(work_->path()));
        board_ = std::make_unique<test::SimulatedBoard>();
        // With an empty path, Port() would equal the fixture's default argument, and the dialog
        // would use the stored port instead of the board.
        QVERIFY(!board_->Path().empty());
    }

    // Runs after a failed check too, so a test that returns early with the port open does not pass
    // it on to the next one.
    void cleanup()
    {
        // The port is closed before the board at its other end is destroyed.
        Close_VANTOR();
        board_.reset();
        // The process steps out of the working folder before that folder is deleted. home_ is
        // still there to move to, since it lasts as long as the test object.
        QDir::setCurrent(home_.path());
        work_.reset();
    }

    void firstRunWritesTheNineDefaults()
    {
        {
            Marlquin marlquin(Port());
            QCOMPARE(marlquin.dialogs.boxes, QStringList{});
            QCOMPARE(marlquin.Control<QLineEdit>(IdTransmitData)->text(), QStringLiteral("FF"));
            QCOMPARE(marlquin.Control<QLineEdit>(IdReceiveData)->text(), QStringLiteral("00"));
            QCOMPARE(marlquin.Control<QLineEdit>(IdStartAddress)->text(), QStringLiteral("0200"));
            QCOMPARE(marlquin.Control<QLineEdit>(IdByteCount)->text(), QStringLiteral("1"));
            QCOMPARE(marlquin.Control<QLineEdit>(IdPassword0)->text(), QString());
            QVERIFY(marlquin.Control<QCheckBox>(IdVerify)->isChecked());
            QCOMPARE(marlquin.EnabledCommands(), marlquin.AllCommands());
            marlquin.dialog.close();
            QVERIFY(!marlquin.dialog.isVisible());
            QCOMPARE(IsOpen_VANTOR(), 0);
        }
        QSettings stored(ConfigFile(), QSettings::IniFormat);
        QCOMPARE(stored.childGroups(), (QStringList{"Options", "TxRx"}));
        stored.beginGroup(QStringLiteral("Options"));
        QCOMPARE(stored.childKeys(), (QStringList{"PatchFile", "Port", "Verify"}));
        // The port given for the run is not stored over the user's choice.
        QCOMPARE(stored.value("Port").toString(), QStringLiteral("COM1"));
        QCOMPARE(stored.value("PatchFile").toString(), QStringLiteral("Patch.txt"));
        QCOMPARE(stored.value("Verify").toInt(), 1);
        stored.endGroup();
        stored.beginGroup(QStringLiteral("TxRx"));
        QCOMPARE(stored.childKeys(),
                 (QStringList{"Address", "Count", "Password0", "Password1", "ReadData", "WriteData"}));
        QCOMPARE(stored.value("WriteData").toString(), QStringLiteral("FF"));
        QCOMPARE(stored.value("ReadData").toString(), QStringLiteral("00"));
        QCOMPARE(stored.value("Address").toString(), QStringLiteral("0200"));
        QCOMPARE(stored.value("Count").toInt(), 1);
    }

    void storedValuesAreRestored()
    {
        const QString link = work_->filePath(QStringLiteral("bench-board"));
        QVERIFY(QFile::link(QString::fromStdString(board_->Path()), link));
        {
            settings::SettingsStore earlier(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"));
            earlier.WriteString("Options", "Port", link);
            earlier.WriteInt("Options", "Verify", 0);
            earlier.WriteString("TxRx", "Password0", "00 11 22");  // clear, as older versions stored it
            earlier.WriteProtected("TxRx", "Password1", "AA BB");
            earlier.WriteString("TxRx", "Address", "1100");
            earlier.WriteInt("TxRx", "Count", 16);
            QVERIFY(earlier.Sync());
        }
        QVERIFY(!FileBytes(ConfigFile()).contains("AA BB"));
        {
            Marlquin marlquin;
            // A port that is none of the usual names is opened, shown and kept.
            QCOMPARE(marlquin.Control<QComboBox>(IdPortList)->currentText(), link);
            QVERIFY(marlquin.dialog.findChild<QLabel*>("id1021")->text().startsWith("Adapter v02.03"));
            QCOMPARE(marlquin.Control<QLineEdit>(IdPassword0)->text(), QStringLiteral("00 11 22"));
            QCOMPARE(marlquin.Control<QLineEdit>(IdPassword1)->text(), QStringLiteral("AA BB"));
            QCOMPARE(marlquin.Control<QLineEdit>(IdStartAddress)->text(), QStringLiteral("1100"));
            QCOMPARE(marlquin.Control<QLineEdit>(IdByteCount)->text(), QStringLiteral("16"));
            QVERIFY(!marlquin.Control<QCheckBox>(IdVerify)->isChecked());
            marlquin.dialog.close();
        }
        QSettings stored(ConfigFile(), QSettings::IniFormat);
        QCOMPARE(stored.value("Options/Port").toString(), link);
        // Both passwords are stored protected now, the clear one included.
        QVERIFY(!FileBytes(ConfigFile()).contains("00 11 22"));
        settings::SettingsStore later(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"));
        QCOMPARE(later.ReadProtected("TxRx", "Password0", {}), QStringLiteral("00 11 22"));
    }

    // The key that protects the stored passwords is gone (a new machine, a removed key file):
    // the fields start empty, the log says why, and closing keeps the stored values exactly as
    // they were, so that they come back once the key does.
    void passwordsWhoseKeyIsGoneAreKeptAndExplained()
    {
        {
            settings::SettingsStore earlier(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"));
            earlier.WriteProtected("TxRx", "Password0", "00 11 22");
            earlier.WriteProtected("TxRx", "Password1", "AA BB");
            QVERIFY(earlier.Sync());
        }
        const QByteArray before = FileBytes(ConfigFile());
        const QString keyFile = home_.filePath(QStringLiteral("data/Quorvane/Marlquin.key"));
        QVERIFY(QFile::rename(keyFile, keyFile + QStringLiteral(".away")));
        {
            Marlquin marlquin(QString::fromStdString(board_->Path()));
            QCOMPARE(marlquin.Control<QLineEdit>(IdPassword0)->text(), QString());
            const QString log = marlquin.Log();
            QVERIFY2(log.contains(QStringLiteral("TxRx/Password0 cannot be read")) &&
                         log.contains(QStringLiteral("TxRx/Password1 cannot be read")) && log.contains(ConfigFile()),
                     qPrintable(log));
            marlquin.dialog.close();
        }
        const auto value = [](const QByteArray& file, const QByteArray& key) {
            const auto at = file.indexOf(key + "=");
            return file.mid(at, file.indexOf('\n', at) - at);
        };
        QCOMPARE(value(FileBytes(ConfigFile()), "Password0"), value(before, "Password0"));
        QCOMPARE(value(FileBytes(ConfigFile()), "Password1"), value(before, "Password1"));
        QVERIFY(QFile::rename(keyFile + QStringLiteral(".away"), keyFile));
        settings::SettingsStore later(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"));
        QCOMPARE(later.ReadProtected("TxRx", "Password1", {}), QStringLiteral("AA BB"));
    }

    void lowerCaseStoredPortSelectsItsItem()
    {
        {
            settings::SettingsStore earlier(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"));
            earlier.WriteString("Options", "Port", "com2");
            QVERIFY(earlier.Sync());
        }
        Marlquin marlquin;
        QCOMPARE(marlquin.Control<QComboBox>(IdPortList)->currentText(), QStringLiteral("COM2"));
        QCOMPARE(marlquin.Control<QComboBox>(IdPortList)->findText(QStringLiteral("com2")), -1);
    }

    void bannerAndAdapterLine()
    {
        Marlquin marlquin(Port());
        const QString version = QString::fromUtf8(GetVersion_VANTOR());
        const QStringList lines = marlquin.Log().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("MSP430 Flash Bootloader, DLL v. ") + version);
        QCOMPARE(lines.value(5), QString());
        QVERIFY(marlquin.Log().endsWith(QStringLiteral("\nAdapter v02.03, serial 12345678")));
        QCOMPARE(marlquin.Control<QLabel>(IdAdapterLine)->text(), QStringLiteral("Adapter v02.03, serial 12345678"));
        QCOMPARE(marlquin.Control<QLabel>(IdTargetLine)->text(), QStringLiteral("Unknown Target"));
        // No patch file is installed: a line in the log, and the program carries on.
        QVERIFY(marlquin.Log().contains(QStringLiteral("Unable to open patch file Patch.txt")));
        marlquin.dialog.close();
        const QByteArray file = FileBytes(QStringLiteral("EventLog.txt"));
        QVERIFY(file.startsWith("MSP430 Flash Bootloader, DLL v. " + version.toUtf8() + "\r\n"));
        QVERIFY(file.contains("\r\nAdapter v02.03, serial 12345678"));
        QVERIFY(!QByteArray(file).replace("\r\n", "").contains('\n'));
    }

    void silentAdapterShowsZerosAndKeepsCommands()
    {
        sim::AdapterOptions options;
        options.fault = sim::IdentificationFault::NoAnswer;
        board_ = std::make_unique<test::SimulatedBoard>(options);
        Marlquin marlquin(Port());
        QCOMPARE(marlquin.dialogs.boxes.size(), 1);
        QVERIFY(marlquin.dialogs.boxes[0].startsWith(QStringLiteral("Marlquin|")));
        QCOMPARE(marlquin.Control<QLabel>(IdAdapterLine)->text(), QStringLiteral("Adapter v00.00, serial 000000"));
        const QString error = marlquin.dialogs.boxes[0].section(QLatin1Char('|'), 1, 1);
        QVERIFY(marlquin.Log().endsWith(error + QStringLiteral("\nAdapter v00.00, serial 000000")));
        QCOMPARE(marlquin.EnabledCommands(), marlquin.AllCommands());
    }

    void failedOpenAtStartDisablesEverything()
    {
        Marlquin marlquin(work_->filePath(QStringLiteral("no-such-port")));
        QCOMPARE(marlquin.dialogs.boxes.size(), 1);
        const QString error = marlquin.dialogs.boxes[0].section(QLatin1Char('|'), 1, 1);
        QVERIFY2(error.startsWith(QStringLiteral("Couldn't open")), qPrintable(error));
        QVERIFY(marlquin.Log().endsWith(QLatin1Char('\n') + error));
        QCOMPARE(marlquin.EnabledCommands(), QStringList{});
        QCOMPARE(marlquin.Control<QLabel>(IdAdapterLine)->text(), QStringLiteral("Unknown Adapter"));
        // The log view and the receive data stay readable.
        QVERIFY(marlquin.Control<QWidget>(IdLogView)->isEnabled());
        QVERIFY(marlquin.Control<QWidget>(IdReceiveData)->isEnabled());
    }

    void userPatchFileThatCannotBeReadFailsTheOpen()
    {
        {
            settings::SettingsStore earlier(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"));
            // A name other than the default makes the difference. A missing Patch.txt costs one
            // line in the log, as bannerAndAdapterLine shows, while a missing file of the user's
            // choice fails the open.
            earlier.WriteString("Options", "PatchFile", "loader-patch.txt");
            QVERIFY(earlier.Sync());
        }
        Marlquin marlquin(Port());
        QCOMPARE(marlquin.dialogs.boxes, QStringList{Library("Unable to open patch file loader-patch.txt")});
        QCOMPARE(marlquin.EnabledCommands(), QStringList{});
    }

    void portChangeThatFailsShowsTwoBoxes()
    {
        const QString missing = work_->filePath(QStringLiteral("unplugged"));
        {
            settings::SettingsStore earlier(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"));
            earlier.WriteString("Options", "Port", missing);
            QVERIFY(earlier.Sync());
        }
        Marlquin marlquin(Port());
        QCOMPARE(marlquin.dialogs.boxes, QStringList{});
        auto* list = marlquin.Control<QComboBox>(IdPortList);
        list->setCurrentIndex(list->findText(missing));
        emit list->activated(list->currentIndex());
        QCOMPARE(marlquin.dialogs.boxes.size(), 2);
        QVERIFY(marlquin.dialogs.boxes[0].startsWith(QStringLiteral("Marlquin|Couldn't open")));
        QCOMPARE(marlquin.dialogs.boxes[1], CommPortError);
        QCOMPARE(marlquin.EnabledCommands(), QStringList{});
        QCOMPARE(IsOpen_VANTOR(), 0);
    }

    void closeRefusedWhileAFieldFails()
    {
        Marlquin marlquin(Port());
        marlquin.Control<QLineEdit>(IdByteCount)->setText(QStringLiteral("0"));
        marlquin.dialog.close();
        QCOMPARE(marlquin.dialogs.boxes, QStringList{Library("Please enter an integer between 1 and 65536.")});
        QVERIFY(marlquin.dialog.isVisible());
        QVERIFY(marlquin.Control<QLineEdit>(IdByteCount)->hasFocus());
        QCOMPARE(IsOpen_VANTOR(), 1);
    }

    void enterAndEscDoNothing()
    {
        Marlquin marlquin(Port());
        marlquin.dialog.activateWindow();
        QTest::keyClick(&marlquin.dialog, Qt::Key_Return);
        QTest::keyClick(&marlquin.dialog, Qt::Key_Escape);
        QTest::keyClick(marlquin.Control<QLineEdit>(IdTransmitData), Qt::Key_Enter);
        QVERIFY(marlquin.dialog.isVisible());
        QCOMPARE(marlquin.dialogs.boxes, QStringList{});
        QCOMPARE(IsOpen_VANTOR(), 1);
    }

    void closeDuringALibraryCallWaitsForIt()
    {
        sim::AdapterOptions options;
        // The delay must be well above the 100 ms of the timer below, so that the close arrives
        // while the call is still waiting for its answer.
        options.answerDelay = std::chrono::milliseconds(400);
        board_ = std::make_unique<test::SimulatedBoard>(options);
        Marlquin marlquin(Port());
        // Stays -1 if the timer never fires during the call, which the check below would then
        // report.
        int openWhenAsked = -1;
        QTimer::singleShot(100, &marlquin.dialog, [&] {
            marlquin.dialog.close();
            openWhenAsked = IsOpen_VANTOR();
        });
        // Asking the adapter again waits for its answer, dispatching events meanwhile.
        QCOMPARE(marlquin.dialog.Session().ShowAdapterInfo(), 1);
        // The close was requested during the call but left the port open. The dialog is still
        // visible even after the call has returned, since the close is only carried out once
        // events are dispatched again.
        QCOMPARE(openWhenAsked, 1);
        QVERIFY(marlquin.dialog.isVisible());
        QCOMPARE(IsOpen_VANTOR(), 1);
        // Runs the event loop until the postponed close happens or the macro's time limit passes.
        QTRY_VERIFY(!marlquin.dialog.isVisible());
        QCOMPARE(IsOpen_VANTOR(), 0);
        // init() removed the settings folder, so the file comes from this run: a postponed close
        // stores the settings too.
        QVERIFY(QFile::exists(ConfigFile()));
    }

    void unwritableWorkingFolderDisablesCommands()
    {
        // A folder in place of the file cannot be opened for writing, not even by root.
        QVERIFY(QDir().mkdir(QStringLiteral("EventLog.txt")));
        Marlquin marlquin(Port());
        QCOMPARE(marlquin.dialogs.boxes, QStringList{Library("Couldn't open the log file:\nEventLog.txt")});
        QCOMPARE(marlquin.EnabledCommands(), QStringList{});
        QCOMPARE(marlquin.Log(), QString());
        // The port is opened all the same.
        QCOMPARE(IsOpen_VANTOR(), 1);
        QCOMPARE(marlquin.Control<QLabel>(IdAdapterLine)->text(), QStringLiteral("Adapter v02.03, serial 12345678"));
    }

    void secondStartEmptiesTheLog()
    {
        {
            // The inner blocks destroy the first dialog before the second starts, as two runs in a
            // row would.
            Marlquin first(Port());
        }
        {
            Marlquin second(work_->filePath(QStringLiteral("no-such-port")));
        }
        const QByteArray file = FileBytes(QStringLiteral("EventLog.txt"));
        // Two starts but one banner: the second emptied the file before writing. The error text
        // can only be the second run's, as the first had a working port.
        QCOMPARE(file.count("MSP430 Flash Bootloader, DLL v. "), 1);
        QVERIFY(file.contains("Couldn't open"));
    }

    void clearLogEmptiesViewAndFile()
    {
        Marlquin marlquin(Port());
        QTest::mouseClick(marlquin.Control<QPushButton>(IdClearLog), Qt::LeftButton);
        QCOMPARE(marlquin.Log(), QString());
        marlquin.dialog.LogText("after", 1);
        marlquin.dialog.FlushEventLog();
        QCOMPARE(FileBytes(QStringLiteral("EventLog.txt")), QByteArray("after\r\n"));
    }

    void aboutOnF1AndContextMenu()
    {
        Marlquin marlquin(Port());
        QStringList titles;
        auto closeAbout = [&] {
            if (QWidget* about = QApplication::activeModalWidget()) {
                titles << about->windowTitle() + QLatin1Char('|') + about->findChildren<QLabel*>().value(1)->text();
                about->close();
            }
        };
        QTimer::singleShot(0, &marlquin.dialog, closeAbout);
        QTest::keyClick(&marlquin.dialog, Qt::Key_F1);
        const auto actions = marlquin.dialog.actions();
        // About, then the connection choice beside it.
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("&About Marlquin..."));
        QCOMPARE(actions[1]->text(), QStringLiteral("&Connection..."));
        QCOMPARE(marlquin.dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(titles, QStringList{"About Marlquin|Marlquin Version 1.3.0"});
    }

    // Each control by its name in the program's list of ids, with the number its dialog resource
    // gives it (the control's object name carries it) and the name a screen reader reads.
    void everyControlCanBeFoundByName_data()
    {
        QTest::addColumn<CMarlquinDlg::ControlId>("id");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        struct Row {
            CMarlquinDlg::ControlId id;
            int number;
            const char* name;
        };
        const QList<Row> rows = {
            {IdPortList, 1005, "Serial Port"},
            {IdLogView, 1001, "Event log"},
            {IdClearLog, 1000, "Clear Log"},
            {IdPowerOff, 1023, "Power Off"},
            {IdSeizeTarget, 1012, "Seize Target"},
            {IdMassErase, 1007, "Mass Erase"},
            {IdResetTarget, 1020, "Reset Target"},
            {IdPassword0, 1002, "Password 00-0F"},
            {IdPassword1, 1008, "Password 10-1F"},
            {IdPasswordFromImage, 1003, "..."},
            {IdErasedPassword, 1006, "FF"},
            {IdResend, 1004, "Resend"},
            {IdTransmitData, 1061, "Transmit Data"},
            {IdWrite, 1063, "Write"},
            {IdReceiveData, 1062, "Receive Data"},
            {IdRead, 1064, "Read"},
            {IdStartAddress, 1013, "Start Address"},
            {IdByteCount, 1011, "Byte Count"},
            {IdWriteFile, 1016, "Write File..."},
            {IdReadFile, 1017, "Read File..."},
            {IdVerifyFile, 1018, "Verify File..."},
            {IdEraseSector, 1014, "Erase Sector"},
            {IdLoadPc, 1015, "Load PC"},
            {IdVerify, 1024, "Verify Writes"},
        };
        for (const auto& [id, number, name] : rows)
            QTest::newRow(name) << id << number << QString::fromLatin1(name);
    }
    void everyControlCanBeFoundByName()
    {
        QFETCH(CMarlquinDlg::ControlId, id);
        QFETCH(int, number);
        QFETCH(QString, name);
        Marlquin marlquin(Port());
        QWidget* control = marlquin.Control<QWidget>(id);
        QVERIFY(control != nullptr);
        QCOMPARE(control->objectName(), QStringLiteral("id%1").arg(number));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible != nullptr);
        if (id != IdPortList) {
            QCOMPARE(accessible->text(QAccessible::Name), name);
            return;
        }
        // A list is named by its label: a screen reader reads the label, then the selected item.
        QStringList labels;
        for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
            labels << other->text(QAccessible::Name).trimmed();
        QCOMPARE(labels, QStringList{name});
    }

    void valueLinesAreReadAsTheirText()
    {
        Marlquin marlquin(Port());
        for (const auto id : {IdTargetLine, IdAdapterLine}) {
            auto* line = marlquin.Control<QLabel>(id);
            QCOMPARE(line->accessibleName(), QString());
            QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name), line->text());
        }
    }

    // Runs under Xvfb with the X11 platform (ctest marlquin_window): the real window on a real
    // display server, grabbed from the server's screen, for the README.
    void realWindowOnAnXServer()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (ctest runs this under Xvfb)");
        Marlquin marlquin(Port());
        QVERIFY(marlquin.active);
        QVERIFY(test::ShownAsDrawn(marlquin.dialog));
        const QImage shot = marlquin.dialog.screen()->grabWindow(marlquin.dialog.winId()).toImage();
        QCOMPARE(shot.size(), marlquin.dialog.size() * marlquin.dialog.devicePixelRatio());
        const QString folder = qEnvironmentVariable("VANTOR_SCREENSHOT_DIR", QDir::tempPath());
        QVERIFY(shot.save(folder + QStringLiteral("/marlquin.png")));
        // Drawn, not a blank surface: the log view's white differs from the dialog's face.
        const QPoint inLog =
            marlquin.Control<QWidget>(IdLogView)->geometry().center() * marlquin.dialog.devicePixelRatio();
        QVERIFY(shot.pixel(2, 2) != shot.pixel(inLog));
    }

private:
    // Asks the current board on each call, so a test that replaces board_ gets the new board's
    // path.
    QString Port() const { return QString::fromStdString(board_->Path()); }

    // Holds the settings and data folders for the whole run, unlike work_ and board_, which are
    // renewed for each test.
    QTemporaryDir home_;
    std::unique_ptr<QTemporaryDir> work_;
    std::unique_ptr<test::SimulatedBoard> board_;
};

}  // namespace vantor

// Supplies main() with the application object and runs the private slots as tests. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(vantor::MarlquinTest)
#include "marlquin_test.moc"
