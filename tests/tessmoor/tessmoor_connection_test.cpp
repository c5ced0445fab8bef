// Tessmoor reaching the 5xx/6xx and FRxx loaders: the connection chosen in its dialog from the
// context menu, stored and handed to the library before the port opens again; Write File... and
// Verify File... on each simulated packet part, and the event log naming the loader.
#include <QAction>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTimer>

#include "programs_support/packet_board.h"
#include "tessmoor/tessmoor_fixture.h"
#include "vantor_loader.h"
#include "vantor_wiring.h"

namespace vantor {

namespace {

using enum CTessmoorDlg::ControlId;
using test::Tessmoor;
const auto& Commands = test::TessmoorCommands;

QAction* ConnectionEntry(QWidget& window)
{
    for (QAction* action : window.actions())
        if (action->text() == QLatin1String("&Connection..."))
            return action;
    return nullptr;
}

}  // namespace

class TessmoorConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { home_.InitTestCase(QStringLiteral("Tessmoor")); }
    void init() { home_.Init(); }
    void cleanup()
    {
        tessmoor_.reset();
        home_.Cleanup();
        board_.reset();
        SetWiring_VANTOR(VantorWiringAdapter, 0);
        SetLoaderFamily_VANTOR(VantorLoaderFamilyRom);
    }

    // The user picks the loader in the dialog (the stored one was wrong for the part): the choice
    // lands in the settings file in the command-line programmer's words, reaches the library, the
    // port is opened again with it, and Write File... then programs the part.
    void theDialogsChoiceIsStoredAppliedAndUsed()
    {
        Board("F5438A");
        QVERIFY(test::StoreConnection("Quorvane", "Tessmoor", "direct", "frxx"));
        Start();
        QAction* entry = ConnectionEntry(tessmoor_->dialog);
        QVERIFY(entry != nullptr);
        QStringList shown;
        test::AnswerConnectionDialog(&tessmoor_->dialog, {.wiring = 1, .family = 2}, shown);
        entry->trigger();
        QCOMPARE(shown, QStringList{"Connection|Direct DTR/RTS wiring|FRAM loader (FR2xx, FR4xx, FR5xx, FR6xx)"});
        QSettings stored(home_.ConfigFile("Quorvane", "Tessmoor"), QSettings::IniFormat);
        QCOMPARE(stored.value("Connection/Wiring").toString(), QStringLiteral("direct"));
        QCOMPARE(stored.value("Connection/LoaderFamily").toString(), QStringLiteral("5xx"));
        int32_t wiring = -1;
        int32_t flags = -1;
        int32_t family = -1;
        QVERIFY(GetWiring_VANTOR(&wiring, &flags) == 1 && GetLoaderFamily_VANTOR(&family) == 1);
        QCOMPARE((QList<int32_t>{wiring, flags, family}),
                 (QList<int32_t>{VantorWiringDirect, 0, VantorLoaderFamilyFlash5xx}));
        // The port closed and opened again, with the new choice said before it opened.
        const QString reopened = Log().section(QStringLiteral("Host: Closed comm port"), 1);
        QVERIFY2(reopened.contains(QStringLiteral("Connection: direct wiring (TI's RS-232 interface), loader chosen: "
                                                  "5xx/6xx flash bootstrap loader\nHost: Opened port")),
                 qPrintable(Log()));
        QCOMPARE(IsOpen_VANTOR(), 1);

        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::PacketImage);
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QCOMPARE(board_->Dump(0xF000, 8), test::PacketImageCode);
    }

    // Cancel keeps what was chosen: nothing stored, nothing told to the library, the port as it was.
    void cancelKeepsTheChoice()
    {
        Board("F5438A");
        QVERIFY(test::StoreConnection("Quorvane", "Tessmoor", "direct,ttl", "5xx"));
        Start();
        const QString before = Log();
        QStringList shown;
        test::AnswerConnectionDialog(&tessmoor_->dialog, {.wiring = 0, .family = 0, .ok = false}, shown);
        ConnectionEntry(tessmoor_->dialog)->trigger();
        QCOMPARE(shown, QStringList{"Connection|Direct DTR/RTS wiring|Flash loader (F5xx, F6xx)"});
        QSettings stored(home_.ConfigFile("Quorvane", "Tessmoor"), QSettings::IniFormat);
        QCOMPARE(stored.value("Connection/Wiring").toString(), QStringLiteral("direct,ttl"));
        int32_t wiring = -1;
        int32_t flags = -1;
        QVERIFY(GetWiring_VANTOR(&wiring, &flags) == 1);
        QCOMPARE((QList<int32_t>{wiring, flags}), (QList<int32_t>{VantorWiringDirect, VantorWiringTtl}));
        QCOMPARE(Log(), before);
    }

    // A port that does not open leaves the commands disabled, not the connection: another
    // wiring may be what opens it.
    void theEntryServesAWindowWhosePortFailed()
    {
        Board("FR5969");
        QVERIFY(test::StoreConnection("Quorvane", "Tessmoor", "direct", "5xx"));
        tessmoor_ = std::make_unique<Tessmoor>(QStringLiteral("Quorvane"), QStringLiteral("Tessmoor"),
                                               home_.Work(QStringLiteral("no-such-port")));
        QCOMPARE(tessmoor_->Enabled(Commands), QStringList{});
        QStringList shown;
        test::AnswerConnectionDialog(&tessmoor_->dialog, {.wiring = 1, .family = 3}, shown);
        ConnectionEntry(tessmoor_->dialog)->trigger();
        QCOMPARE(shown, QStringList{"Connection|Direct DTR/RTS wiring|Flash loader (F5xx, F6xx)"});
        QSettings stored(home_.ConfigFile("Quorvane", "Tessmoor"), QSettings::IniFormat);
        QCOMPARE(stored.value("Connection/LoaderFamily").toString(), QStringLiteral("frxx"));
    }

    // Asked for in the middle of a write (the context menu works while the library waits): the
    // dialog comes once the write is over, and its choice reopens the port only then.
    void askedForDuringAWriteItComesAfterIt()
    {
        Board("F5438A");
        QVERIFY(test::StoreConnection("Quorvane", "Tessmoor", "direct", "5xx"));
        Start();
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::PacketImage);
        QStringList shown;
        bool asked = false;
        const auto watch =
            connect(tessmoor_->Control<QPlainTextEdit>(IdLogView), &QPlainTextEdit::textChanged, this, [&] {
                if (asked || !tessmoor_->Control<QPlainTextEdit>(IdLogView)->toPlainText().contains("Writing"))
                    return;
                asked = true;
                test::AnswerConnectionDialog(&tessmoor_->dialog, {.wiring = 1, .family = 2}, shown, [&] {
                    shown << (board_->Dump(0xF000, 8) == test::PacketImageCode ? QStringLiteral("after the write")
                                                                               : QStringLiteral("during the write"));
                });
                ConnectionEntry(tessmoor_->dialog)->trigger();
            });
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        disconnect(watch);
        QVERIFY(asked);
        QVERIFY(QTest::qWaitFor([&] { return shown.size() == 2; }, 30000));
        QCOMPARE(shown, (QStringList{"after the write", "Connection|Direct DTR/RTS wiring|Flash loader (F5xx, F6xx)"}));
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QCOMPARE(IsOpen_VANTOR(), 1);
    }

    // A termination signal while the dialog is open: the dialog goes as Cancel would, nothing is
    // stored, and the window ends.
    void aSignalUnderTheDialogEndsTheProgram()
    {
        Board("F5438A");
        QVERIFY(test::StoreConnection("Quorvane", "Tessmoor", "direct", "5xx"));
        Start();
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (QWidget* open = QApplication::activeModalWidget();
                open != nullptr && open->objectName() == "connection") {
                poll.stop();
                tessmoor_->dialog.EndOnSignal();
            }
        });
        poll.start(0);
        ConnectionEntry(tessmoor_->dialog)->trigger();
        QVERIFY(QTest::qWaitFor([&] { return tessmoor_->dialog.HasEnded(); }, 30000));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QSettings stored(home_.ConfigFile("Quorvane", "Tessmoor"), QSettings::IniFormat);
        QCOMPARE(stored.value("Connection/LoaderFamily").toString(), QStringLiteral("5xx"));
    }

    // A stored value that is none of the words: said in the log with the settings file, the
    // default used in its place.
    void aStoredValueThatIsNoChoiceIsSaid()
    {
        Board("F5438A");
        QVERIFY(test::StoreConnection("Quorvane", "Tessmoor", "direct,usb", "msp430"));
        tessmoor_ = std::make_unique<Tessmoor>(QStringLiteral("Quorvane"), QStringLiteral("Tessmoor"), board_->Port());
        const QString log = Log();
        QVERIFY2(log.contains(QStringLiteral("Connection/Wiring \"direct,usb\" is not a wiring")) &&
                     log.contains(QStringLiteral("Connection/LoaderFamily \"msp430\" is not a loader family (auto, "
                                                 "rom, 5xx, frxx): auto is used")) &&
                     log.contains(home_.ConfigFile("Quorvane", "Tessmoor")),
                 qPrintable(log));
        int32_t wiring = -1;
        int32_t flags = -1;
        QVERIFY(GetWiring_VANTOR(&wiring, &flags) == 1);
        QCOMPARE(wiring, VantorWiringAdapter);
    }

    // Each packet part, its family chosen: Write File... erases and unlocks it as its family
    // documents, writes and verifies the image, Verify File... then checks it with the image's own
    // password; the log names the loader and its version bytes.
    void writeAndVerifyOnEachPacketPart_data()
    {
        test::AddPacketPartRows({
            {"F5438A", "F5438A", "5xx", "Loader chosen: 5xx/6xx flash bootstrap loader"},
            {"FR5969", "FR5969", "frxx", "Loader chosen: FRxx FRAM bootstrap loader"},
            {"FR2355", "FR2355", "frxx", "Loader chosen: FRxx FRAM bootstrap loader"},
            {"FR4133, no mass erase", "FR4133", "frxx", "Loader chosen: FRxx FRAM bootstrap loader"},
            {"F5438A, told automatically", "F5438A", "auto", "Loader found: 5xx/6xx flash bootstrap loader"},
            {"FR4133, told automatically", "FR4133", "auto", "Loader found: FRxx FRAM bootstrap loader"},
        });
    }
    void writeAndVerifyOnEachPacketPart()
    {
        QFETCH(QString, part);
        QFETCH(QString, family);
        QFETCH(QString, loaderLine);
        // The version bytes are the simulated part's own.
        loaderLine += test::VersionWords(part.toStdString());
        Board(part.toStdString());
        // A programmed part: the image's password is not its own.
        board_->OnTarget([](sim::Bsl5Target& target) {
            std::vector<uint8_t> vectors(32, 0x00);
            vectors[31] = 0xF0;
            target.Load(0xFFE0, vectors);
            target.Load(0xF000, std::vector<uint8_t>(8, 0x5A));
        });
        QVERIFY(test::StoreConnection("Quorvane", "Tessmoor", "direct", family));
        Start();
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::PacketImage);
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1) << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QCOMPARE(board_->Dump(0xF000, 8), test::PacketImageCode);
        QCOMPARE(board_->Dump(0xFFE0, 2), (std::vector<uint8_t>{0x00, 0xF0}));
        const QString written = Log();
        QVERIFY2(written.contains(loaderLine), qPrintable(written));
        QCOMPARE(tessmoor_->Enabled(Commands).size(), Commands.size());

        const uint64_t erasesBefore = board_->Statistics().massErases;
        tessmoor_->Click(IdVerifyFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QVERIFY2(board_->Statistics().massErases == erasesBefore, "the image's password is the part's own now");
        QVERIFY(board_->Unlocked());
        QVERIFY2(Log().mid(written.size()).contains(loaderLine), qPrintable(Log()));
    }

    // Automatic behind direct wiring finds the ROM loader too: the ROM sequence then (mass erase,
    // erased password), and the log names the loader without version bytes (it has no such command).
    void automaticFindsTheRomLoaderBehindDirectWiring()
    {
        Board("F149");
        QVERIFY(test::StoreConnection("Quorvane", "Tessmoor", "direct", "auto"));
        Start();
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::SmallImage);
        tessmoor_->dialogs.fileAnswers << test::Choose(image, 1);
        tessmoor_->Click(IdWriteFile);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
        QCOMPARE(board_->Dump(0xF000, 8), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
        QVERIFY2(Log().contains(QStringLiteral("Target F149, v 1.30\nLoader found: ROM bootstrap loader\n")),
                 qPrintable(Log()));
        QVERIFY(Log().contains(QStringLiteral("Mass erase successful")));
    }

private:
    void Board(const std::string& part)
    {
        board_ = std::make_unique<test::PacketBoard>(part);
        QVERIFY(board_->started);
    }
    void Start()
    {
        tessmoor_ = std::make_unique<Tessmoor>(QStringLiteral("Quorvane"), QStringLiteral("Tessmoor"), board_->Port());
        QVERIFY(tessmoor_->active);
        QCOMPARE(test::Lines(tessmoor_->dialogs.boxes), QString());
    }
    QString Log() { return tessmoor_->Log(); }

    test::TestHome home_;
    std::unique_ptr<test::PacketBoard> board_;
    std::unique_ptr<Tessmoor> tessmoor_;
};

}  // namespace vantor

QTEST_MAIN(vantor::TessmoorConnectionTest)
#include "tessmoor_connection_test.moc"
