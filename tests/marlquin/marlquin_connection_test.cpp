// Marlquin's buttons on a 5xx/6xx part behind direct wiring: what carries over does its work, a
// password that may erase the part is sent only when the user says so, and what the wiring has
// not (a supply switch) is said in the log.
#include <QLineEdit>

#include "marlquin/marlquin_fixture.h"
#include "programs_support/packet_board.h"
#include "vantor_loader.h"
#include "vantor_wiring.h"

namespace vantor {

class MarlquinConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { home_.InitTestCase(QStringLiteral("Marlquin")); }
    void init() { home_.Init(); }
    void cleanup()
    {
        marlquin_.reset();
        home_.Cleanup();
        board_.reset();
        SetWiring_VANTOR(VantorWiringAdapter, 0);
        SetLoaderFamily_VANTOR(VantorLoaderFamilyRom);
    }

    void theButtonsOnAFlash5xxPart()
    {
        board_ = std::make_unique<test::PacketBoard>("F5438A");
        QVERIFY(board_->started);
        // A programmed part: its password is not the one typed below.
        board_->OnTarget([](sim::Bsl5Target& target) { target.Load(0xF000, std::vector<uint8_t>(8, 0x5A)); });
        QVERIFY(test::StoreConnection("Quorvane", "Marlquin", "direct", "5xx"));
        marlquin_ = std::make_unique<Marlquin>(board_->Port());
        QVERIFY(marlquin_->active);
        QCOMPARE(test::Lines(marlquin_->dialogs.boxes), QString());

        marlquin_->Click(IdSeizeTarget);
        QCOMPARE(test::Lines(marlquin_->dialogs.boxes), QString());
        QVERIFY2(marlquin_->Log().contains(QStringLiteral("Loader chosen: 5xx/6xx flash bootstrap loader")),
                 qPrintable(marlquin_->Log()));

        // A typed password: the user is asked first, and No sends nothing.
        Edit(IdPassword0)->setText(QStringLiteral("11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00"));
        Edit(IdPassword1)->setText(QStringLiteral("11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00"));
        const uint64_t packets = board_->Statistics().packets;
        marlquin_->dialogs.boxAnswers << frame::BoxAnswer::No;
        marlquin_->Click(IdResend);
        QCOMPARE(marlquin_->dialogs.boxes,
                 QStringList{"Marlquin|The 5xx/6xx and FRxx bootstrap loaders erase the part's program when the "
                             "password is wrong.\nSend this password?|Exclamation|YesNo"});
        QCOMPARE(board_->Statistics().packets, packets);
        QCOMPARE(board_->Dump(0xF000, 8), std::vector<uint8_t>(8, 0x5A));

        // Mass Erase, then FF: the erased password right after the erase, without a question.
        marlquin_->dialogs.boxes.clear();
        marlquin_->Click(IdMassErase);
        marlquin_->Click(IdErasedPassword);
        QCOMPARE(test::Lines(marlquin_->dialogs.boxes), QString());
        QVERIFY(board_->Unlocked());
        QCOMPARE(board_->Dump(0xF000, 8), std::vector<uint8_t>(8, 0xFF));
        QVERIFY2(marlquin_->Log().contains(QStringLiteral("Target 8005")), qPrintable(marlquin_->Log()));

        const QString image = home_.WriteFile(QStringLiteral("image.txt"), test::PacketImage);
        marlquin_->dialogs.fileAnswers << test::Choose(image, 1);
        marlquin_->Click(IdWriteFile);
        QCOMPARE(test::Lines(marlquin_->dialogs.boxes), QString());
        QCOMPARE(board_->Dump(0xF000, 8), test::PacketImageCode);

        // Addresses above FFFF: the field takes the packet loaders' six digits.
        QCOMPARE(Typed(IdStartAddress, "1234567"), QStringLiteral("123456"));
        Edit(IdStartAddress)->setText(QStringLiteral("10000"));
        Edit(IdByteCount)->setText(QStringLiteral("2"));
        Edit(IdTransmitData)->setText(QStringLiteral("AB CD"));
        marlquin_->Click(IdWrite);
        QCOMPARE(test::Lines(marlquin_->dialogs.boxes), QString());
        QCOMPARE(board_->Dump(0x10000, 2), (std::vector<uint8_t>{0xAB, 0xCD}));
        Edit(IdStartAddress)->setText(QStringLiteral("1FFFF"));
        marlquin_->Click(IdRead);
        QCOMPARE(Edit(IdStartAddress)->text(), QStringLiteral("1FFFF"));
        board_->OnTarget([](sim::Bsl5Target& target) { target.Load(0x1FFFF, std::vector<uint8_t>{0x12, 0x34}); });
        marlquin_->Click(IdRead);
        QCOMPARE(test::Lines(marlquin_->dialogs.boxes), QString());
        QVERIFY2(Edit(IdReceiveData)->text().startsWith(QStringLiteral("12 34")),
                 qPrintable(Edit(IdReceiveData)->text()));

        marlquin_->Click(IdPowerOff);
        QCOMPARE(test::Lines(marlquin_->dialogs.boxes), QString());
        QVERIFY(
            marlquin_->Log().endsWith(QStringLiteral("No supply switch on direct wiring: target supply not switched")));
        QCOMPARE(marlquin_->EnabledCommands(), marlquin_->AllCommands());

        // Back to the adapter: the ROM loader's four digits again.
        QStringList shown;
        test::AnswerConnectionDialog(&marlquin_->dialog, {.wiring = 0}, shown);
        marlquin_->dialog.ShowConnection();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(Typed(IdStartAddress, "1234567"), QStringLiteral("1234"));
    }

private:
    QLineEdit* Edit(CMarlquinDlg::ControlId id) { return marlquin_->Control<QLineEdit>(id); }
    // What the field holds after the user typed text over it.
    QString Typed(CMarlquinDlg::ControlId id, const char* text)
    {
        Edit(id)->selectAll();
        QTest::keyClicks(Edit(id), QLatin1String(text));
        return Edit(id)->text();
    }

    test::TestHome home_;
    std::unique_ptr<test::PacketBoard> board_;
    std::unique_ptr<Marlquin> marlquin_;
};

}  // namespace vantor

QTEST_MAIN(vantor::MarlquinConnectionTest)
#include "marlquin_connection_test.moc"
