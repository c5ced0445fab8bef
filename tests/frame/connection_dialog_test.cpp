// The connection choice on its own: the stored words and their reading back, the dialog's
// controls (what each choice shows, what OK gives, every control named for a screen reader), and
// the dialog on a real X server for its picture.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "frame/connection_dialog.h"
#include "settings/settings_store.h"

namespace vantor {

using frame::Connection;

class ConnectionDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("ConnectionTest"));
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void init() { QDir(home_.filePath(QStringLiteral("config"))).removeRecursively(); }

    // The wiring words as a user may type them in the settings file, and what they mean.
    void wiringWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("wiring");
        QTest::addColumn<int>("flags");
        QTest::newRow("adapter") << "adapter" << true << 0 << 0;
        QTest::newRow("direct: TI's interface") << "direct" << true << 1 << 0;
        QTest::newRow("the default cable named") << "direct,ti" << true << 1 << 0;
        QTest::newRow("every option") << "direct,ttl,invert-reset,invert-test,swap-lines,tck" << true << 1 << 0x1F;
        QTest::newRow("case and blanks") << " Direct , TTL ,Invert-Test" << true << 1 << 0x05;
        QTest::newRow("options in any order") << "direct,tck,ttl" << true << 1 << 0x11;
        QTest::newRow("an unknown option") << "direct,usb" << false << 0 << 0;
        QTest::newRow("options for the adapter") << "adapter,ttl" << false << 0 << 0;
        QTest::newRow("an option alone") << "ttl" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
        QTest::newRow("an empty option") << "direct,,ttl" << false << 0 << 0;
    }
    void wiringWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, wiring);
        QFETCH(int, flags);
        const auto parsed = frame::ParseWiringText(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE((QList<int>{parsed->wiring, parsed->flags}), (QList<int>{wiring, flags}));
    }

    // Every wiring the library takes is written in words that read back as itself (the library's
    // own check of the flags is the oracle for which ones exist).
    void everyWiringReadsBackAsItself()
    {
        for (int32_t flags = 0; flags < 0x20; ++flags) {
            QCOMPARE(SetWiring_VANTOR(VantorWiringDirect, flags), 1);
            const QString text = frame::WiringText(VantorWiringDirect, flags);
            const auto parsed = frame::ParseWiringText(text);
            QVERIFY2(parsed && parsed->Direct() && parsed->flags == flags, qPrintable(text));
        }
        QCOMPARE(SetWiring_VANTOR(VantorWiringDirect, 0x20), 0);
        QCOMPARE(SetWiring_VANTOR(VantorWiringAdapter, 0), 1);
        QCOMPARE(frame::WiringText(VantorWiringAdapter, 0), QStringLiteral("adapter"));
    }

    void familyWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("family");  // -1: not a family
        QTest::newRow("auto") << "auto" << 3;
        QTest::newRow("rom") << "rom" << 0;
        QTest::newRow("5xx") << "5xx" << 1;
        QTest::newRow("frxx, any case") << "FRxx" << 2;
        QTest::newRow("a number is no word") << "1" << -1;
        QTest::newRow("a part is no family") << "F5438A" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void familyWords()
    {
        QFETCH(QString, text);
        QFETCH(int, family);
        const auto parsed = frame::ParseFamilyText(text);
        QCOMPARE(parsed.value_or(-1), family);
        if (parsed)
            QCOMPARE(frame::FamilyText(*parsed), text.toLower());
    }

    // The adapter reaches the ROM loader only, whatever family was chosen with it.
    void theAdapterIsGivenTheRomLoader()
    {
        const Connection adapter{VantorWiringAdapter, 0, VantorLoaderFamilyFram};
        QCOMPARE(adapter.Applied(), VantorLoaderFamilyRom);
        QCOMPARE(frame::ApplyConnection(adapter), std::string());
        int32_t family = -1;
        QVERIFY(GetLoaderFamily_VANTOR(&family) == 1);
        QCOMPARE(family, VantorLoaderFamilyRom);
        const Connection direct{VantorWiringDirect, VantorWiringTtl, VantorLoaderFamilyFram};
        QCOMPARE(frame::ApplyConnection(direct), std::string());
        int32_t wiring = -1;
        int32_t flags = -1;
        QVERIFY(GetWiring_VANTOR(&wiring, &flags) == 1 && GetLoaderFamily_VANTOR(&family) == 1);
        QCOMPARE((QList<int32_t>{wiring, flags, family}),
                 (QList<int32_t>{VantorWiringDirect, VantorWiringTtl, VantorLoaderFamilyFram}));
        QCOMPARE(frame::ApplyConnection(Connection{}), std::string());
    }

    // Stored and read back; nothing stored gives the adapter and automatic; a value that is no
    // word gives its default and a line that names it.
    void storedAndReadBack()
    {
        QStringList problems;
        {
            settings::SettingsStore store(QStringLiteral("Quorvane"), QStringLiteral("ConnectionTest"));
            QCOMPARE(frame::ReadConnection(store, problems), Connection{});
            QCOMPARE(problems, QStringList{});
            QVERIFY(frame::WriteConnection(store, {VantorWiringDirect, 0x0A, VantorLoaderFamilyFlash5xx}));
        }
        {
            settings::SettingsStore store(QStringLiteral("Quorvane"), QStringLiteral("ConnectionTest"));
            QCOMPARE(frame::ReadConnection(store, problems),
                     (Connection{VantorWiringDirect, 0x0A, VantorLoaderFamilyFlash5xx}));
            QCOMPARE(problems, QStringList{});
            QCOMPARE(store.ReadString("Connection", "Wiring", {}), QStringLiteral("direct,invert-reset,swap-lines"));
            store.WriteString("Connection", "LoaderFamily", "fram");
            QCOMPARE(frame::ReadConnection(store, problems),
                     (Connection{VantorWiringDirect, 0x0A, VantorLoaderFamilyAutomatic}));
            QCOMPARE(problems, QStringList{"Connection/LoaderFamily \"fram\" is not a loader family (auto, rom, 5xx, "
                                           "frxx): auto is used"});
        }
    }

    // What each choice shows: the options and the family only with direct wiring; what OK gives
    // back is what the controls hold.
    void theDialogShowsAndGivesTheChoice_data()
    {
        QTest::addColumn<int>("wiring");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("family");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("the adapter") << 0 << 0 << 3 << QStringList{};
        QTest::newRow("TI's interface, automatic") << 1 << 0 << 3 << QStringList{};
        QTest::newRow("TTL, reset inverted, 5xx") << 1 << 0x03 << 1 << QStringList{"invertReset"};
        QTest::newRow("TEST inverted, swapped, TCK, FRxx")
            << 1 << 0x1C << 2 << QStringList{"invertTest", "swapLines", "entryOnTck"};
        QTest::newRow("ROM loader") << 1 << 0 << 0 << QStringList{};
    }
    void theDialogShowsAndGivesTheChoice()
    {
        QFETCH(int, wiring);
        QFETCH(int, flags);
        QFETCH(int, family);
        QFETCH(QStringList, ticked);
        const Connection choice{wiring, flags, family};
        frame::ConnectionDialog dialog(nullptr, choice);
        QCOMPARE(dialog.Chosen(), choice);
        QStringList tickedNow;
        for (auto* box : dialog.findChildren<QCheckBox*>()) {
            QCOMPARE(box->isEnabled(), wiring == 1);
            if (box->isChecked())
                tickedNow << box->objectName();
        }
        QCOMPARE(tickedNow, ticked);
        auto* family_ = dialog.findChild<QComboBox*>(QStringLiteral("family"));
        auto* cable = dialog.findChild<QComboBox*>(QStringLiteral("cable"));
        QCOMPARE(family_->isEnabled(), wiring == 1);
        QCOMPARE(cable->currentIndex(), (flags & VantorWiringTtl) != 0 ? 1 : 0);
        // Switching the wiring changes what is offered and what OK gives.
        auto* wiringBox = dialog.findChild<QComboBox*>(QStringLiteral("wiring"));
        wiringBox->setCurrentIndex(1 - wiringBox->currentIndex());
        QCOMPARE(family_->isEnabled(), wiring == 0);
        const Connection switched = dialog.Chosen();
        QCOMPARE(switched.wiring, 1 - wiring);
        // The adapter has no options, and a dialog opened on it shows none ticked.
        QCOMPARE(switched.flags, 0);
        QCOMPARE(switched.family, family);
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("note"))
                    ->text()
                    .contains(wiring == 0 ? QStringLiteral("reached this way only") : QStringLiteral("ROM loader")));
    }

    // Every control a screen reader can name.
    void everyControlHasAnAccessibleName()
    {
        frame::ConnectionDialog dialog(nullptr, Connection{VantorWiringDirect, 0, VantorLoaderFamilyAutomatic});
        dialog.show();
        QStringList names;
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
            if (qobject_cast<QComboBox*>(control) == nullptr && qobject_cast<QAbstractButton*>(control) == nullptr)
                continue;
            // A combo box's interface reads its current entry as the name: the one set is the label.
            const QString name = control->accessibleName();
            QVERIFY2(!QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty(),
                     qPrintable(control->objectName()));
            names << name;
        }
        QCOMPARE(names, (QStringList{"Wiring", "Cable", "Invert the reset line", "Invert the TEST line",
                                     "Swap DTR and RTS (RTS drives reset)",
                                     "Entry pattern on TCK (parts with JTAG pins)", "Loader family", "OK", "Cancel"}));
    }

    // Under Xvfb (ctest connection_dialog_window): the dialog as a display server shows it, saved
    // as build/screenshots/connection.png.
    void realDialogOnAnXServer()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (ctest runs this under Xvfb)");
        frame::ConnectionDialog dialog(nullptr,
                                       Connection{VantorWiringDirect, VantorWiringTtl, VantorLoaderFamilyAutomatic});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        const QString folder = qEnvironmentVariable("VANTOR_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(dialog.screen()->grabWindow(dialog.winId()).save(folder + "/connection.png"));
    }

private:
    QTemporaryDir home_;
};

}  // namespace vantor

QTEST_MAIN(vantor::ConnectionDialogTest)
#include "connection_dialog_test.moc"
