// The dialog frame's pieces on their own: data exchange and its messages, the edit styles, the
// port list, dialog units, the command guard and the accessible captions.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "frame/command_guard.h"
#include "frame/data_exchange.h"
#include "frame/dialog_units.h"
#include "frame/edit_style.h"
#include "frame/image_filters.h"
#include "frame/port_choice.h"
#include "frame/port_failure.h"
#include "frame/port_list.h"
#include "frame/port_list_box.h"
#include "frame/program_dialog.h"
#include "frame/user_dialogs.h"
#include "programs_support/scripted_dialogs.h"
#include "vantor_additions.h"

namespace vantor {
namespace {

// A small dialog with the kinds of binding Marlquin has, in its order: list, text, limited
// text, number, static, check box.
struct Form {
    Form() : exchange(dialogs, &window)
    {
        list.addItems(frame::ComPorts(8));
        exchange.BindList(&list, &port);
        exchange.BindText(&text, &data);
        exchange.BindText(&address, &start, 4);
        exchange.BindNumber(&count, &number, 1, 65536);
        exchange.BindText(&line, &status);
        exchange.BindCheck(&check, &flag);
        window.show();
        // Focus goes only to a control of the active window.
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    QWidget window;
    QComboBox list{&window};
    QLineEdit text{&window};
    QLineEdit address{&window};
    QLineEdit count{&window};
    QLabel line{&window};
    QCheckBox check{&window};
    test::ScriptedDialogs dialogs;
    frame::DataExchange exchange;

    bool active = false;
    QString port = QStringLiteral("COM1");
    QString data = QStringLiteral("FF");
    QString start = QStringLiteral("0200");
    int number = 1;
    QString status = QStringLiteral("Unknown Target");
    int flag = 1;
};

QString Problem(const QString& text)
{
    return QStringLiteral("frame_tests|%1|Exclamation|Ok").arg(text);
}

}  // namespace

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("frame_tests")); }

    void takeChecksEachFieldInOrder_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("focused");

        QTest::newRow("all good") << "0300"
                                  << " 12 " << true << ""
                                  << "0300" << 12 << "";
        QTest::newRow("count not a number: field unchanged") << "0300"
                                                             << "12a" << false << "Please enter an integer."
                                                             << "0300" << 1 << "count";
        QTest::newRow("count empty") << "0300"
                                     << "" << false << "Please enter an integer."
                                     << "0300" << 1 << "count";
        QTest::newRow("count zero: stored, then refused")
            << "0300"
            << "0" << false << "Please enter an integer between 1 and 65536."
            << "0300" << 0 << "count";
        QTest::newRow("count above range") << "0300"
                                           << "65537" << false << "Please enter an integer between 1 and 65536."
                                           << "0300" << 65537 << "count";
        QTest::newRow("count beyond int") << "0300"
                                          << "99999999999" << false << "Please enter an integer."
                                          << "0300" << 1 << "count";
        QTest::newRow("address too long: stored, later fields untouched")
            << "02000"
            << "7" << false << "Please enter no more than 4 characters."
            << "02000" << 1 << "address";
    }
    void takeChecksEachFieldInOrder()
    {
        QFETCH(QString, address);
        QFETCH(QString, count);
        QFETCH(bool, taken);
        QFETCH(QString, message);
        QFETCH(QString, start);
        QFETCH(int, number);
        QFETCH(QString, focused);

        Form form;
        QVERIFY(form.active);
        form.exchange.Show();
        form.text.setText(QStringLiteral("01 02"));
        form.address.setText(address);
        form.count.setText(count);
        form.check.setChecked(false);

        QCOMPARE(form.exchange.Take(), taken);
        QCOMPARE(form.dialogs.boxes, taken ? QStringList{} : QStringList{Problem(message)});
        QCOMPARE(form.data, QStringLiteral("01 02"));
        QCOMPARE(form.start, start);
        QCOMPARE(form.number, number);
        // Fields after the failing one keep their values.
        QCOMPARE(form.flag, taken ? 0 : 1);
        if (!focused.isEmpty()) {
            QLineEdit* edit = focused == QLatin1String("count") ? &form.count : &form.address;
            QVERIFY(edit->hasFocus());
            QCOMPARE(edit->selectedText(), edit->text());
        }
    }

    void listShowsFirstItemBeginningWithTheName_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("taken");
        QTest::newRow("exact") << "COM3" << 2 << "COM3";
        QTest::newRow("lower case") << "com2" << 1 << "COM2";
        QTest::newRow("prefix") << "COM" << 0 << "COM1";
        QTest::newRow("not in the list") << "COM9" << -1 << "";
    }
    void listShowsFirstItemBeginningWithTheName()
    {
        QFETCH(QString, port);
        QFETCH(int, selected);
        QFETCH(QString, taken);
        Form form;
        form.port = port;
        form.exchange.Show();
        QCOMPARE(form.list.currentIndex(), selected);
        QVERIFY(form.exchange.Take());
        QCOMPARE(form.port, taken);
    }

    void showWritesFieldsIntoControls()
    {
        Form form;
        form.number = 42;
        form.flag = 0;
        form.status = QStringLiteral("Target F149, v 1.10");
        form.exchange.Show();
        QCOMPARE(form.count.text(), QStringLiteral("42"));
        QVERIFY(!form.check.isChecked());
        QCOMPARE(form.line.text(), form.status);
    }

    void editStylesShapeTyping()
    {
        QWidget window;
        QLineEdit upper(&window);
        QLineEdit digits(&window);
        frame::ApplyEditStyle(&upper, {.upperCase = true});
        frame::ApplyEditStyle(&digits, {.upperCase = true, .digitsOnly = true});
        frame::LimitText(&upper, 4);
        window.show();

        QTest::keyClicks(&upper, QStringLiteral("ab1fz9"));
        QCOMPARE(upper.text(), QStringLiteral("AB1F"));
        QTest::keyClicks(&digits, QStringLiteral("1a2-3"));
        QCOMPARE(digits.text(), QStringLiteral("123"));

        // A longer text set by the program stays; it is refused only when taken.
        upper.setText(QStringLiteral("02000"));
        QCOMPARE(upper.text(), QStringLiteral("02000"));
        QTest::keyClick(&upper, Qt::Key_Backspace);
        QCOMPARE(upper.text(), QStringLiteral("0200"));
    }

    void portChoicesKeepTheStoredName_data()
    {
        QTest::addColumn<QStringList>("machine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("choices");
        const QStringList com = frame::ComPorts(8);
        QTest::newRow("stored among the usual") << QStringList{} << "COM2" << com;
        QTest::newRow("lower case selects its item") << QStringList{} << "com2" << com;
        QTest::newRow("stored COM9 is added") << QStringList{} << "COM9" << com + QStringList{"COM9"};
        QTest::newRow("empty adds nothing") << QStringList{} << "" << com;
        QTest::newRow("machine ports sorted in, once")
            << QStringList{"/dev/ttyUSB0", "COM1"} << "rfc2217://lab:4001"
            << QStringList{"/dev/ttyUSB0"} + com + QStringList{"rfc2217://lab:4001"};
    }
    void portChoicesKeepTheStoredName()
    {
        QFETCH(QStringList, machine);
        QFETCH(QString, stored);
        QFETCH(QStringList, choices);
        QCOMPARE(frame::PortChoices(frame::ComPorts(8), machine, stored), choices);
    }

    void machinePortsFindSerialDevices()
    {
        QTemporaryDir dev;
        QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
        for (const char* name : {"serial/by-id/usb-Adapter_123-if00", "ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS0", "null"})
            QVERIFY(QFile(dev.filePath(QLatin1String(name))).open(QIODevice::WriteOnly));
        const QStringList expected{dev.filePath(QStringLiteral("serial/by-id/usb-Adapter_123-if00")),
                                   dev.filePath(QStringLiteral("ttyUSB0")), dev.filePath(QStringLiteral("ttyUSB1")),
                                   dev.filePath(QStringLiteral("ttyACM0"))};
        QCOMPARE(frame::MachinePorts(dev.path()), expected);
    }

    void dialogUnitsFollowTheFont()
    {
        QFont large = frame::DialogFont();
        large.setPointSize(16);
        const frame::DialogUnits small(frame::DialogFont());
        const frame::DialogUnits big(large);
        QVERIFY(small.BaseX() > 0 && small.BaseY() > 0);
        QVERIFY(big.BaseX() > small.BaseX() && big.BaseY() > small.BaseY());
        // Four units across are one average character, eight down one line.
        QCOMPARE(small.ToPixels(4, 8), QSize(small.BaseX(), small.BaseY()));
        QCOMPARE(small.ToPixels(0, 0, 327, 292).size(), small.ToPixels(327, 292));
    }

    void guardDefersRequestsUntilTheCallReturns()
    {
        frame::CommandGuard guard;
        QStringList ran;
        guard.WhenIdle(QStringLiteral("close"), [&] { ran << QStringLiteral("idle close"); });
        QCOMPARE(ran, QStringList{"idle close"});
        {
            frame::CommandGuard::Scope call(guard);
            guard.WhenIdle(QStringLiteral("port"), [&] { ran << QStringLiteral("port COM2"); });
            guard.WhenIdle(QStringLiteral("port"), [&] { ran << QStringLiteral("port COM3"); });
            guard.WhenIdle(QStringLiteral("close"), [&] { ran << QStringLiteral("close"); });
            QCoreApplication::processEvents();
            QCOMPARE(ran.size(), 1);
        }
        // Not at the scope's end: the command still has its own steps to finish.
        QCOMPARE(ran.size(), 1);
        {
            // A second call that starts before the event loop runs keeps them waiting.
            frame::CommandGuard::Scope next(guard);
            QCoreApplication::processEvents();
            QCOMPARE(ran.size(), 1);
        }
        // In the order they arrived, the newest choice of a port in its place.
        QTRY_COMPARE(ran, (QStringList{"idle close", "port COM3", "close"}));
    }

    void nothingRunsAfterTheShutDown()
    {
        frame::CommandGuard guard;
        QStringList ran;
        {
            frame::CommandGuard::Scope call(guard);
            guard.WhenIdle(QStringLiteral("close"), [&] {
                ran << QStringLiteral("close");
                guard.ShutDown();
            });
            guard.WhenIdle(QStringLiteral("port"), [&] { ran << QStringLiteral("port COM3"); });
        }
        QTRY_COMPARE(ran, QStringList{"close"});
        QCoreApplication::processEvents();
        guard.WhenIdle(QStringLiteral("port"), [&] { ran << QStringLiteral("late port"); });
        QCOMPARE(ran, QStringList{"close"});
    }

    void portChoiceStoresOnlyWhatTheUserPicked_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("forThisRun");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("kept");
        QTest::newRow("no --port") << "COM2"
                                   << "" << false << "COM2"
                                   << "COM2"
                                   << "COM2";
        QTest::newRow("--port in another case") << "COM2"
                                                << "com4" << false << "COM4"
                                                << "com4"
                                                << "COM2";
        QTest::newRow("--port a prefix") << "COM2"
                                         << "COM" << false << "COM1"
                                         << "COM"
                                         << "COM2";
        QTest::newRow("user picked the --port name") << "COM2"
                                                     << "COM4" << true << "COM4"
                                                     << "COM4"
                                                     << "COM4";
        QTest::newRow("user picked another") << "COM2"
                                             << "COM4" << true << "COM3"
                                             << "COM4"
                                             << "COM3";
    }
    void portChoiceStoresOnlyWhatTheUserPicked()
    {
        QFETCH(QString, stored);
        QFETCH(QString, forThisRun);
        QFETCH(bool, picked);
        QFETCH(QString, current);
        QFETCH(QString, start);
        QFETCH(QString, kept);
        frame::PortChoice choice;
        choice.Start(stored, forThisRun);
        QCOMPARE(choice.StartName(), start);
        if (picked)
            choice.Picked();
        QCOMPARE(choice.ToStore(current), kept);
    }

    void portListShowsBothEndsOfALongName()
    {
        QWidget window;
        frame::PortListBox list(&window);
        list.resize(80, 24);
        const QString name = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6005X1z-if00-port0");
        list.addItems({QStringLiteral("COM1"), name});
        list.setCurrentIndex(1);
        const QString shown = list.ShownText();
        QVERIFY2(shown.startsWith(QStringLiteral("/de")) && shown.endsWith(QStringLiteral("t0")), qPrintable(shown));
        QVERIFY(shown.contains(QChar(0x2026)));
        QCOMPARE(list.toolTip(), name);
        QCOMPARE(list.size(), QSize(80, 24));
        list.setCurrentIndex(0);
        QCOMPARE(list.ShownText(), QStringLiteral("COM1"));
    }

    void accessibleCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Write File..."
                               << "Write File...";
        QTest::newRow("trailing blanks") << "Verify Writes  "
                                         << "Verify Writes";
        QTest::newRow("mnemonic") << "&About Marlquin..."
                                  << "About Marlquin...";
        QTest::newRow("literal ampersand") << "Read && Write"
                                           << "Read & Write";
    }
    void accessibleCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QCOMPARE(frame::AccessibleCaption(caption), name);
    }

    // The serial layer's texts of a failed read or write, alone or after the engine's own line:
    // what the session takes for a lost device, and what the box adds in words.
    void portFailuresAreToldInWords_data()
    {
        const QString gone = QStringLiteral("\n\nThe serial device went away: it was unplugged or lost its power. "
                                            "Connect it again; the next command opens the port again.");
        const QString lost =
            QStringLiteral("\n\nThe connection to the serial device server was lost. The next command connects again.");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("portFailure");
        QTest::addColumn<QString>("added");
        QTest::newRow("write, EIO") << "WritePort failed, 00000005" << true << gone;
        QTest::newRow("read, ENXIO, after the engine's line")
            << "Unable to read ack\nReadPort failed, 00000006" << true << gone;
        QTest::newRow("write, ENODEV, after the engine's line")
            << "Unable to write status byte\nWritePort failed, 00000013" << true << gone;
        QTest::newRow("network, ECONNRESET") << "ReadPort failed, 00000068" << true << lost;
        QTest::newRow("another code") << "WritePort failed, 0000000D" << true << "";
        QTest::newRow("not at a line's start") << "Said: WritePort failed, 00000005" << false << "";
        QTest::newRow("a target's refusal") << "Ack failed, returned A0" << false << "";
    }
    void portFailuresAreToldInWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, portFailure);
        QFETCH(QString, added);
        QCOMPARE(frame::IsPortFailure(text.toStdString()), portFailure);
        QCOMPARE(QString::fromStdString(frame::ExplainedFailure(text.toStdString())), text + added);
        test::ScriptedDialogs dialogs;
        frame::ShowProblem(dialogs, nullptr, text);
        QCOMPARE(dialogs.boxes, QStringList{Problem(text + added)});
    }

    // The real file dialog, as QtUserDialogs shows it: the open dialog lists the two original
    // types first, then the further ones and all images, and the filter the user selects comes
    // back as its 1-based index; the save dialog keeps the two. Under Xvfb (ctest
    // frame_file_dialog_window) the open dialog's list of types is grabbed from the screen:
    // build/screenshots/file-dialog-types.png.
    void realFileDialogListsTheImageTypes()
    {
        QTemporaryDir folder;
        QFile(folder.filePath(QStringLiteral("fw.s19"))).open(QIODevice::WriteOnly);
        const QString shots = qEnvironmentVariable("VANTOR_SCREENSHOT_DIR");
        QStringList offered;
        QStringList saveOffered;
        QWidget owner;
        owner.show();
        frame::QtUserDialogs dialogs;
        QTimer::singleShot(0, &owner, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            offered = dialog->nameFilters();
            dialog->selectNameFilter(offered.value(2));
            dialog->selectFile(folder.filePath(QStringLiteral("fw.s19")));
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (types != nullptr && !shots.isEmpty()) {
                types->showPopup();
                QTest::qWait(200);
                QWidget* popup = QApplication::activePopupWidget();
                QPixmap shot = dialog->screen()->grabWindow(0);
                shot.save(shots + QStringLiteral("/file-dialog-types.png"));
                if (popup != nullptr)
                    popup->close();
            }
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as its Open button runs it
        });
        const frame::FileChoice choice = dialogs.OpenFile(&owner, frame::OpenImageFilters(), folder.path());
        QCOMPARE(offered, frame::OpenImageFilters().split(QStringLiteral(";;")));
        QCOMPARE(offered.mid(0, 2),
                 (QStringList{QStringLiteral("TI Text Files (*.txt)"), QStringLiteral("Intel Hex Files (*.hex)")}));
        QVERIFY(choice.chosen);
        QCOMPARE(choice.filterIndex, 3);
        QCOMPARE(frame::FileTypeOfFilter(choice.filterIndex), VantorFileSRecord);

        QTimer::singleShot(0, &owner, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                saveOffered = dialog->nameFilters();
                dialog->reject();
            }
        });
        QVERIFY(!dialogs.SaveFile(&owner, frame::SaveImageFilters(), folder.path()).chosen);
        QCOMPARE(saveOffered,
                 (QStringList{QStringLiteral("TI Text Files (*.txt)"), QStringLiteral("Intel Hex Files (*.hex)")}));
    }

    // Each filter's type; the original two keep 1 and 2, and no index beyond the list names one.
    void filtersGiveTheLibrarysFileTypes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("TI-TXT") << 1 << 1;
        QTest::newRow("Intel HEX") << 2 << 2;
        QTest::newRow("S-record") << 3 << int{VantorFileSRecord};
        QTest::newRow("ELF") << 4 << int{VantorFileElf};
        QTest::newRow("all images: the content tells") << frame::AllImagesFilter << 0;
        QTest::newRow("beyond the list") << 6 << 0;
    }
    void filtersGiveTheLibrarysFileTypes()
    {
        QFETCH(int, index);
        QFETCH(int, type);
        QCOMPARE(frame::FileTypeOfFilter(index), type);
    }
};

}  // namespace vantor

QTEST_MAIN(vantor::FrameTest)
#include "frame_test.moc"
