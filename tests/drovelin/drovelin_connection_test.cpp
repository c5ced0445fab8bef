// Drovelin on the 5xx/6xx and FRxx parts: the connection from its settings and its dialog, Write
// File... and Verify File... on simulated packet parts behind direct wiring, and the status box
// naming the loader the board has.
#include <QAction>
#include <QLineEdit>
#include <QSettings>

#include "drovelin/drovelin_dialog.h"
#include "programs_support/packet_board.h"
#include "programs_support/program_fixture.h"
#include "vantor_loader.h"
#include "vantor_wiring.h"

namespace vantor {

namespace {

using enum CDrovelinDlg::ControlId;
using Drovelin = test::Started<CDrovelinDlg>;

}  // namespace

class DrovelinConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { home_.InitTestCase(QStringLiteral("Drovelin")); }
    void init() { home_.Init(); }
    void cleanup()
    {
        drovelin_.reset();
        home_.Cleanup();
        board_.reset();
        SetWiring_VANTOR(VantorWiringAdapter, 0);
        SetLoaderFamily_VANTOR(VantorLoaderFamilyRom);
    }

    void writeAndVerifyOnPacketParts_data()
    {
        test::AddPacketPartRows({
            {"F5438A", "F5438A", "5xx", "Loader chosen: 5xx/6xx flash bootstrap loader"},
            {"FR5969", "FR5969", "frxx", "Loader chosen: FRxx FRAM bootstrap loader"},
            {"FR5969, told automatically", "FR5969", "auto", "Loader found: FRxx FRAM bootstrap loader"},
        });
    }
    void writeAndVerifyOnPacketParts()
    {
        QFETCH(QString, part);
        QFETCH(QString, family);
        QFETCH(QString, loaderLine);
        // The version bytes are the simulated part's own.
        loaderLine += test::VersionWords(part.toStdString());
        board_ = std::make_unique<test::PacketBoard>(part.toStdString());
        QVERIFY(board_->started);
        QVERIFY(test::StoreConnection("YourCompany", "Drovelin", "direct", family));
        Start();
        QObject watching;  // the connection ends with this test
        QStringList statuses;
        connect(Status(), &QLineEdit::textChanged, &watching, [&](const QString& text) { statuses << text; });
        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::PacketImage);
        drovelin_->dialogs.fileAnswers << test::Choose(image, 1) << test::Choose(image, 1);
        drovelin_->Click(IdWriteFile);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes), QString());
        QCOMPARE(board_->Dump(0xF000, 8), test::PacketImageCode);
        QVERIFY2(statuses.contains(loaderLine), qPrintable(statuses.join(QLatin1Char('\n'))));
        QVERIFY(statuses.contains(QStringLiteral("Writing file")));
        // The last word is the library's: no supply to switch on direct wiring.
        QCOMPARE(Status()->text(), QStringLiteral("No supply switch on direct wiring: target supply not switched"));

        statuses.clear();
        drovelin_->Click(IdVerifyFile);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes), QString());
        QVERIFY2(statuses.contains(QStringLiteral("Verifying file")) && statuses.contains(loaderLine),
                 qPrintable(statuses.join(QLatin1Char('\n'))));
    }

    // The entry beside About; a choice made there is stored in Drovelin's own settings.
    void theContextMenuOffersTheConnection()
    {
        board_ = std::make_unique<test::PacketBoard>("FR5969");
        QVERIFY(board_->started);
        QVERIFY(test::StoreConnection("YourCompany", "Drovelin", "direct", "auto"));
        Start();
        const auto actions = drovelin_->dialog.actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("&About Drovelin..."));
        QCOMPARE(actions[1]->text(), QStringLiteral("&Connection..."));
        QStringList shown;
        test::AnswerConnectionDialog(&drovelin_->dialog,
                                     {.wiring = 1, .cable = 1, .checked = {"invertReset", "entryOnTck"}, .family = 3},
                                     shown);
        actions[1]->trigger();
        QCOMPARE(shown, QStringList{"Connection|Direct DTR/RTS wiring|Automatic (told from the loader's answer)"});
        QSettings stored(home_.ConfigFile("YourCompany", "Drovelin"), QSettings::IniFormat);
        QCOMPARE(stored.value("Connection/Wiring").toString(), QStringLiteral("direct,ttl,invert-reset,tck"));
        QCOMPARE(stored.value("Connection/LoaderFamily").toString(), QStringLiteral("frxx"));
    }

private:
    void Start()
    {
        drovelin_ =
            std::make_unique<Drovelin>(QStringLiteral("YourCompany"), QStringLiteral("Drovelin"), board_->Port());
        QVERIFY(drovelin_->active);
        QCOMPARE(test::Lines(drovelin_->dialogs.boxes), QString());
    }
    QLineEdit* Status() { return drovelin_->Control<QLineEdit>(IdStatus); }

    test::TestHome home_;
    std::unique_ptr<test::PacketBoard> board_;
    std::unique_ptr<Drovelin> drovelin_;
};

}  // namespace vantor

QTEST_MAIN(vantor::DrovelinConnectionTest)
#include "drovelin_connection_test.moc"
