// Marlquin's device commands against the simulated adapter and MSP430: the exact calls each button
// makes (as the simulator saw them), the parse rules of the hexadecimal fields, the file
// commands, and the failure paths.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "marlquin/hex_text.h"
#include "marlquin/marlquin_fixture.h"
#include "support/simulated_board.h"
#include "vantor_sim/loader_options.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/msp430_target.h"

namespace vantor {
namespace {

const QString NoPort = QStringLiteral("Marlquin|No active bootloader port|Exclamation|Ok");

// A small image: code in flash at 0xF000 and vectors, so its own password unlocks the target.
const QByteArray Image = "@F000\n31 40 00 0A 3F 40 34 12\n@FFE0\n"
                         "00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0\n"
                         "00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0\nq\n";

// Lists compared as one text, so that a failure shows what differs.
QString Lines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

frame::FileChoice Choose(const QString& path, int filter)
{
    return {true, path, filter};
}

}  // namespace

class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Marlquin"));
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void init()
    {
        // Every test starts from an empty profile, not from what the last one stored.
        QDir(home_.filePath(QStringLiteral("config"))).removeRecursively();
        work_ = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(work_->path()));
        Board();
    }

    void cleanup()
    {
        marlquin_.reset();
        Close_VANTOR();
        board_.reset();
        QDir::setCurrent(home_.path());
        work_.reset();
    }

    void byteLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("enough");
        QTest::addColumn<QString>("bytes");  // as FormatByteList writes them; "AA" marks a byte left alone
        QTest::newRow("blanks") << "11 22 33" << 3 << true << "11 22 33 ";
        QTest::newRow("every separator") << "1,2;3:4-5 6" << 6 << true << "01 02 03 04 05 06 ";
        QTest::newRow("too few") << "01 02" << 3 << false << "01 02 AA ";
        QTest::newRow("extra values ignored") << "01 02 03 04" << 3 << true << "01 02 03 ";
        QTest::newRow("two separators: empty token keeps the byte") << "FF  FF" << 3 << true << "FF AA FF ";
        QTest::newRow("leading separator") << ",01" << 2 << true << "AA 01 ";
        QTest::newRow("trailing separator is no value") << "01 02 " << 3 << false << "01 02 AA ";
        QTest::newRow("above FF keeps the low byte") << "1FF 12345" << 2 << true << "FF 45 ";
        QTest::newRow("0x prefix and lower case") << "0x12 0Xab fe" << 3 << true << "12 AB FE ";
        QTest::newRow("digits up to the first other character") << "12G4 G0" << 2 << true << "12 AA ";
        QTest::newRow("plus sign; a minus separates") << "+2 -1" << 3 << true << "02 AA 01 ";
        QTest::newRow("tab before a value is skipped") << "\t7" << 1 << true << "07 ";
        QTest::newRow("empty text") << "" << 1 << false << "AA ";
    }
    void byteLists()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(bool, enough);
        QFETCH(QString, bytes);
        std::vector<uint8_t> values(static_cast<size_t>(count), 0xAA);
        QCOMPARE(ParseByteList(text, values), enough);
        QCOMPARE(FormatByteList(values), bytes);
    }

    void startAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");  // empty: refused
        QTest::newRow("short") << "200"
                               << "0200";
        QTest::newRow("lower case") << "ffe0"
                                    << "FFE0";
        QTest::newRow("up to the first other character") << "12G4"
                                                         << "0012";
        QTest::newRow("0x prefix") << "0x1A"
                                   << "001A";
        QTest::newRow("not a number") << "G00"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void startAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const auto number = ScanHexLong(text);
        QCOMPARE(number.has_value(), !shown.isEmpty());
        if (number)
            QCOMPARE(QString::asprintf("%04X", *number), shown);
    }

    // What reached the adapter and the target for each button, starting from a target whose
    // loader runs and is unlocked.
    void eachButtonMakesExactlyItsCalls_data()
    {
        QTest::addColumn<CMarlquinDlg::ControlId>("button");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Mass Erase") << IdMassErase << QStringList{"sync", "mass erase"};
        QTest::newRow("Seize Target: entry sequence, no power cycle")
            << IdSeizeTarget << QStringList{"reset", "bootloader"};
        QTest::newRow("Reset Target") << IdResetTarget << QStringList{"off", "application", "reset", "application"};
        QTest::newRow("Power Off") << IdPowerOff << QStringList{"off"};
        QTest::newRow("Resend") << IdResend << QStringList{"sync", "password", "sync", "read"};
        QTest::newRow("Read") << IdRead << QStringList{"sync", "read"};
        QTest::newRow("Write") << IdWrite << QStringList{"sync", "write", "sync", "read"};
        QTest::newRow("Load PC") << IdLoadPc << QStringList{"sync", "load PC"};
        QTest::newRow("Erase Sector") << IdEraseSector << QStringList{"sync", "segment erase"};
    }
    void eachButtonMakesExactlyItsCalls()
    {
        QFETCH(CMarlquinDlg::ControlId, button);
        QFETCH(QStringList, calls);
        Unlocked();
        Edit(IdByteCount)->setText(QStringLiteral("2"));
        Edit(IdTransmitData)->setText(QStringLiteral("01 02"));
        board_->ClearRecords();
        Click(button);
        QCOMPARE(Calls().join(QLatin1Char(',')), calls.join(QLatin1Char(',')));
        QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
    }

    void withoutAPortTheMemoryCommandsSaySoAndTheOthersNothing_data()
    {
        QTest::addColumn<CMarlquinDlg::ControlId>("button");
        QTest::addColumn<QStringList>("boxes");
        for (const auto id : {IdRead, IdWrite, IdLoadPc, IdEraseSector, IdReadFile, IdVerifyFile, IdWriteFile})
            QTest::newRow(qPrintable(QStringLiteral("id%1").arg(id))) << id << QStringList{NoPort};
        for (const auto id :
             {IdMassErase, IdPasswordFromImage, IdResend, IdSeizeTarget, IdResetTarget, IdPowerOff, IdErasedPassword})
            QTest::newRow(qPrintable(QStringLiteral("id%1").arg(id))) << id << QStringList{};
    }
    void withoutAPortTheMemoryCommandsSaySoAndTheOthersNothing()
    {
        QFETCH(CMarlquinDlg::ControlId, button);
        QFETCH(QStringList, boxes);
        Start();
        Close_VANTOR();
        board_->ClearRecords();
        marlquin_->dialogs.fileAnswers << Choose(work_->filePath(QStringLiteral("x.txt")), 1);
        Click(button);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), Lines(boxes));
        QCOMPARE(marlquin_->dialogs.fileDialogs, QStringList{});
        QCOMPARE(board_->adapter.Recorded().Counts().bytes, 0u);
    }

    void erasedPasswordFillsTheLinesEvenWithoutAPort()
    {
        Start();
        Close_VANTOR();
        Click(IdErasedPassword);
        const QString ff = QString(QStringLiteral("FF ")).repeated(16);
        QCOMPARE(Edit(IdPassword0)->text(), ff);
        QCOMPARE(Edit(IdPassword1)->text(), ff);
    }

    void resendNormalisesBothLinesAndSendsTheirBytes()
    {
        Seized();
        // A loader that refuses a wrong password outright, so that the plain refusal text shows.
        board_->adapter.WithTarget(
            [](sim::Target& t) { static_cast<sim::Msp430Target&>(t).SetOptions(sim::LoaderOptions::Lenient()); });
        Edit(IdPassword0)->setText(QStringLiteral("11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00"));
        Edit(IdPassword1)->setText(QStringLiteral("1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10"));
        board_->ClearRecords();
        Click(IdResend);
        QCOMPARE(Edit(IdPassword0)->text(), QStringLiteral("11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 "));
        QCOMPARE(Edit(IdPassword1)->text(), QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 "));
        QCOMPARE(PasswordSent(), QByteArray::fromHex("112233445566778899AABBCCDDEEFF00"
                                                     "0102030405060708090A0B0C0D0E0F10"));
        // The wrong password is refused; the target line is formed all the same.
        QCOMPARE(Lines(marlquin_->dialogs.boxes),
                 Lines(QStringList{Library(QStringLiteral("Ack failed, returned A0"))}));
        QVERIFY(marlquin_->Log().contains(QStringLiteral("\nAck failed, returned A0")));
        QVERIFY(Label(IdTargetLine)->text().startsWith(QStringLiteral("Target ")));
    }

    void resendWithTooFewValuesSendsNothing()
    {
        Seized();
        Edit(IdPassword0)->setText(QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
        Edit(IdPassword1)->setText(QStringLiteral("NOT HEX"));
        board_->ClearRecords();
        Click(IdResend);
        QCOMPARE(Lines(marlquin_->dialogs.boxes),
                 Lines(QStringList{Library("Too few values specified for the password")}));
        QCOMPARE(board_->adapter.Recorded().Counts().bytes, 0u);
        QCOMPARE(Edit(IdPassword1)->text(), QStringLiteral("NOT HEX"));
    }

    void anEmptyTokenKeepsThePasswordByteItHad()
    {
        Unlocked();  // the password buffer now holds 32 x FF
        Edit(IdPassword0)->setText(QStringLiteral("00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
        board_->ClearRecords();
        Click(IdResend);
        QCOMPARE(PasswordSent().left(3), QByteArray::fromHex("00FF00"));
        QVERIFY(Edit(IdPassword0)->text().startsWith(QStringLiteral("00 FF 00 ")));
    }

    void erasedPasswordUnlocksAndShowsTheTarget()
    {
        Seized();
        Click(IdErasedPassword);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
        QCOMPARE(Label(IdTargetLine)->text(), QStringLiteral("Target F149, v 1.30"));
        QVERIFY(marlquin_->Log().endsWith(QStringLiteral("Target F149, v 1.30")));
        QVERIFY(Target().Unlocked());
    }

    void readShowsTheBytesAndRewritesTheAddress()
    {
        Unlocked();
        Edit(IdStartAddress)->setText(QStringLiteral("ff0"));
        Edit(IdByteCount)->setText(QStringLiteral("4"));
        Click(IdRead);
        QCOMPARE(Edit(IdStartAddress)->text(), QStringLiteral("0FF0"));
        QCOMPARE(Edit(IdReceiveData)->text(), FormatByteList(Target().Dump(0x0FF0, 4)));
        QCOMPARE(Edit(IdReceiveData)->text().size(), 12);
    }

    void writeSendsByteCountValues()
    {
        Unlocked();
        Edit(IdStartAddress)->setText(QStringLiteral("200"));
        Edit(IdByteCount)->setText(QStringLiteral("4"));
        Edit(IdTransmitData)->setText(QStringLiteral("01 02 03 04 05"));
        const uint8_t before = Target().Dump(0x0204, 1)[0];
        Click(IdWrite);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
        QCOMPARE(Target().Dump(0x0200, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
        QCOMPARE(Target().Dump(0x0204, 1)[0], before);
        // The transmit text is not rewritten.
        QCOMPARE(Edit(IdTransmitData)->text(), QStringLiteral("01 02 03 04 05"));

        // The loader writes whole words: the library refuses an odd count before sending.
        Edit(IdByteCount)->setText(QStringLiteral("3"));
        board_->ClearRecords();
        Click(IdWrite);
        QCOMPARE(Lines(marlquin_->dialogs.boxes),
                 Library(QStringLiteral("Data buffer must contain an even number of bytes, tried 0003")));
        QCOMPARE(board_->adapter.Recorded().Counts().bytes, 0u);
    }

    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<CMarlquinDlg::ControlId>("button");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("box");
        QTest::newRow("Write, too few values") << IdWrite << "0200"
                                               << "3"
                                               << "01 02"
                                               << "Too few values specified for the given block count";
        QTest::newRow("Read of 33") << IdRead << "0200"
                                    << "33"
                                    << ""
                                    << "Reads greater than 32 bytes not supported";
        QTest::newRow("Write of 33") << IdWrite << "0200"
                                     << "33"
                                     << ""
                                     << "Writes greater than 32 bytes not supported";
        QTest::newRow("Read, bad address") << IdRead << "G00"
                                           << "1"
                                           << ""
                                           << "Unable to convert block address";
        QTest::newRow("Load PC, bad address") << IdLoadPc << "G00"
                                              << "1"
                                              << ""
                                              << "Unable to convert block address";
        QTest::newRow("Read, count 0") << IdRead << "0200"
                                       << "0"
                                       << ""
                                       << "Please enter an integer between 1 and 65536.";
    }
    void refusedBeforeAnythingIsSent()
    {
        QFETCH(CMarlquinDlg::ControlId, button);
        QFETCH(QString, address);
        QFETCH(QString, count);
        QFETCH(QString, data);
        QFETCH(QString, box);
        Start();
        Edit(IdStartAddress)->setText(address);
        Edit(IdByteCount)->setText(count);
        Edit(IdTransmitData)->setText(data);
        board_->ClearRecords();
        Click(button);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), Lines(QStringList{Library(box)}));
        QCOMPARE(board_->adapter.Recorded().Counts().bytes, 0u);
    }

    void loadPcTakesTheAddressAsFarAsItIsHex()
    {
        Unlocked();
        Edit(IdStartAddress)->setText(QStringLiteral("12G4"));
        Click(IdLoadPc);
        QCOMPARE(Edit(IdStartAddress)->text(), QStringLiteral("0012"));
        QCOMPARE(Target().ProgramCounter(), 0x0012);
    }

    void fileCommandsWriteVerifyAndReadBack()
    {
        const QString image = WriteFile(QStringLiteral("image.txt"), Image);
        const QString back = work_->filePath(QStringLiteral("back.txt"));
        Unlocked();
        Click(IdMassErase);
        marlquin_->dialogs.fileAnswers << Choose(image, 1) << Choose(image, 1) << Choose(back, 1);
        Click(IdWriteFile);
        Click(IdVerifyFile);
        Edit(IdStartAddress)->setText(QStringLiteral("F000"));
        Edit(IdByteCount)->setText(QStringLiteral("8"));
        Click(IdReadFile);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
        QCOMPARE(marlquin_->dialogs.fileDialogs.size(), 3);
        QVERIFY(marlquin_->dialogs.fileDialogs[2].startsWith(
            QStringLiteral("save|TI Text Files (*.txt);;Intel Hex Files (*.hex)|")));
        QCOMPARE(Target().Dump(0xF000, 8), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
        QCOMPARE(FileBytes(back), QByteArray("@F000\r\n31 40 00 0A 3F 40 34 12 \r\nq\r\n"));
    }

    void passwordFromImageUnlocksAndShowsIt()
    {
        const QString image = WriteFile(QStringLiteral("image.txt"), Image);
        Unlocked();
        Click(IdMassErase);
        marlquin_->dialogs.fileAnswers << Choose(image, 1) << Choose(image, 1);
        Click(IdWriteFile);
        Seized();
        marlquin_->dialogs.boxes.clear();
        Click(IdPasswordFromImage);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
        QCOMPARE(Edit(IdPassword0)->text(), QString(QStringLiteral("00 F0 ")).repeated(8));
        QCOMPARE(Edit(IdPassword1)->text(), QString(QStringLiteral("00 F0 ")).repeated(8));
        QCOMPARE(Label(IdTargetLine)->text(), QStringLiteral("Target F149, v 1.30"));
        QVERIFY(Target().Unlocked());
    }

    void theFilterGivesTheFileTypeNotTheName()
    {
        const QString back = work_->filePath(QStringLiteral("named-like-text.txt"));
        Unlocked();
        Edit(IdStartAddress)->setText(QStringLiteral("0FF0"));
        Edit(IdByteCount)->setText(QStringLiteral("33"));
        marlquin_->dialogs.fileAnswers << Choose(back, 2);
        Click(IdReadFile);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
        const QByteArray hex = FileBytes(back);
        QVERIFY2(hex.startsWith(":100FF000"), hex.constData());
        QCOMPARE(hex.count('\n'), 4);  // 16 + 16 + 1 bytes and the end record
    }

    void readFileAsksBeforeReplacingAFile()
    {
        const QString kept = WriteFile(QStringLiteral("keep.txt"), "precious\n");
        Unlocked();
        board_->ClearRecords();
        marlquin_->dialogs.fileAnswers << Choose(kept, 1) << Choose(kept, 1);
        marlquin_->dialogs.boxAnswers << frame::BoxAnswer::No << frame::BoxAnswer::Yes;
        Click(IdReadFile);
        QCOMPARE(
            marlquin_->dialogs.boxes,
            QStringList{
                QStringLiteral("Marlquin|%1 already exists.\nDo you want to replace it?|Exclamation|YesNo").arg(kept)});
        QCOMPARE(FileBytes(kept), QByteArray("precious\n"));
        QCOMPARE(board_->adapter.Recorded().Counts().bytes, 0u);
        Click(IdReadFile);
        QVERIFY(FileBytes(kept).startsWith("@0200\r\n"));
    }

    // The further filters of Write File...: each names its type whatever the file's name, all
    // images lets the content tell it, and a file the type's reader refuses never reaches the board.
    void furtherFiltersWriteTheirType_data() { test::FurtherFilterRows(); }
    void furtherFiltersWriteTheirType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, filter);
        QFETCH(QString, refusal);
        QFETCH(bool, written);
        const QString image = WriteFile(name, bytes);
        Unlocked();
        Click(IdMassErase);
        board_->ClearRecords();
        marlquin_->dialogs.fileAnswers << Choose(image, filter);
        Click(IdWriteFile);
        QCOMPARE(marlquin_->dialogs.fileDialogs, QStringList{QStringLiteral("open|%1|").arg(test::OpenImageFilters)});
        if (refusal.isEmpty()) {
            QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
        } else {
            QCOMPARE(marlquin_->dialogs.boxes.size(), 1);
            const QString text = marlquin_->dialogs.boxes[0].section(QLatin1Char('|'), 1, 1);
            QVERIFY2(text.contains(image) && text.contains(refusal), qPrintable(text));
        }
        if (written) {
            QCOMPARE(Target().Dump(0xF000, 8), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
        } else {
            QCOMPARE(board_->adapter.Recorded().Counts().bytes, 0u);
        }
    }

    void aCancelledOrUnknownFilterStopsTheCommand()
    {
        const QString image = WriteFile(QStringLiteral("image.txt"), Image);
        Unlocked();
        board_->ClearRecords();
        marlquin_->dialogs.fileAnswers << frame::FileChoice{} << Choose(image, 3);
        Click(IdWriteFile);
        Click(IdWriteFile);
        QCOMPARE(marlquin_->dialogs.fileDialogs.size(), 2);
        QCOMPARE(board_->adapter.Recorded().Counts().bytes, 0u);
    }

    void aFailedCallShowsTheLibraryTextInBoxAndLog()
    {
        sim::BslFaults faults;
        faults.refuseFrame = 3;  // password, version read, then the mass erase
        Board(faults);
        Unlocked();
        Click(IdMassErase);
        QCOMPARE(Lines(marlquin_->dialogs.boxes),
                 Lines(QStringList{Library(QStringLiteral("Ack failed, returned A0"))}));
        QVERIFY(marlquin_->Log().contains(QStringLiteral("\nAck failed, returned A0")));
    }

    // An F413 held to its data sheet keeps its program through one mass erase. Mass Erase says it
    // succeeded only once the flash is erased, and says so when it could not tell the part.
    void massEraseIsSaidDoneOnlyWhenDone_data()
    {
        QTest::addColumn<quint64>("silentFromFrame");
        QTest::addColumn<bool>("erased");
        QTest::newRow("completed") << quint64{0} << true;
        QTest::newRow("password unanswered") << quint64{2} << false;
    }
    void massEraseIsSaidDoneOnlyWhenDone()
    {
        QFETCH(quint64, silentFromFrame);
        QFETCH(bool, erased);
        sim::Msp430Profile profile = *sim::FindMsp430Profile("F413");
        profile.options = sim::LoaderOptions::AsDocumented();
        sim::BslFaults faults;
        faults.silentFromFrame = silentFromFrame;
        auto target = std::make_unique<sim::Msp430Target>(profile, faults);
        target->Load(0xE000, std::vector<uint8_t>(0x2000, 0xA5));
        Board(std::move(target));
        Seized();
        Click(IdMassErase);
        QCOMPARE(Dump(0xE000, 0x2000) == std::vector<uint8_t>(0x2000, 0xFF), erased);
        QCOMPARE(marlquin_->Log().contains(QStringLiteral("Mass erase successful")), erased);
        QCOMPARE(marlquin_->dialogs.boxes.size(), erased ? 0 : 1);
        if (!erased)
            QVERIFY(marlquin_->dialogs.boxes.front().contains(QStringLiteral("Mass erase not confirmed: ")));
    }

    void commandsAreDisabledWhileACallRunsAndTheFocusComesBack()
    {
        const QString image = WriteFile(QStringLiteral("image.txt"), Image);
        Unlocked();
        Click(IdMassErase);
        QStringList enabledDuringCall;
        const auto watch =
            QObject::connect(marlquin_->Control<QPlainTextEdit>(IdLogView), &QPlainTextEdit::textChanged, [&] {
                if (enabledDuringCall.isEmpty())
                    enabledDuringCall = marlquin_->EnabledCommands();
            });
        marlquin_->dialogs.fileAnswers << Choose(image, 1);
        QPushButton* writeFile = marlquin_->Control<QPushButton>(IdWriteFile);
        writeFile->setFocus();
        QTest::mouseClick(writeFile, Qt::LeftButton);
        QObject::disconnect(watch);
        QCOMPARE(enabledDuringCall, QStringList{});
        QCOMPARE(marlquin_->EnabledCommands(), marlquin_->AllCommands());
        QVERIFY(writeFile->hasFocus());
    }

    // Runs under Xvfb with the X11 platform (ctest marlquin_commands_window): a technician's round
    // trip, clicked in the real window on a real display server.
    void realWindowWritesVerifiesAndReadsBack()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (ctest runs this under Xvfb)");
        const QString image = WriteFile(QStringLiteral("image.txt"), Image);
        const QString back = work_->filePath(QStringLiteral("back.txt"));
        Start();
        marlquin_->dialogs.fileAnswers << Choose(image, 1) << Choose(image, 1) << Choose(back, 1);
        for (const auto id : {IdSeizeTarget, IdErasedPassword, IdWriteFile, IdVerifyFile}) {
            Click(id);
            // The window shows each command's end before the next click, as a person would see it.
            QVERIFY(test::ShownAsDrawn(marlquin_->dialog));
        }
        Edit(IdStartAddress)->selectAll();
        QTest::keyClicks(Edit(IdStartAddress), QStringLiteral("f000"));
        Edit(IdByteCount)->selectAll();
        QTest::keyClicks(Edit(IdByteCount), QStringLiteral("8"));
        Click(IdReadFile);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
        QCOMPARE(FileBytes(back), QByteArray("@F000\r\n31 40 00 0A 3F 40 34 12 \r\nq\r\n"));
        QVERIFY(marlquin_->Log().contains(QStringLiteral("Target F149, v 1.30")));
    }

private:
    void Board(sim::BslFaults faults = {})
    {
        Board(std::make_unique<sim::Msp430Target>(sim::DefaultMsp430Profile(), faults));
    }
    void Board(std::unique_ptr<sim::Msp430Target> target)
    {
        marlquin_.reset();
        Close_VANTOR();
        board_ = std::make_unique<test::SimulatedBoard>(sim::AdapterOptions{}, std::move(target));
        QVERIFY(!board_->Path().empty());
    }
    std::vector<uint8_t> Dump(uint16_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        board_->adapter.WithTarget(
            [&](sim::Target& t) { bytes = static_cast<sim::Msp430Target&>(t).Dump(address, count); });
        return bytes;
    }
    void Start()
    {
        marlquin_ = std::make_unique<Marlquin>(QString::fromStdString(board_->Path()));
        QVERIFY(marlquin_->active);
        QCOMPARE(Lines(marlquin_->dialogs.boxes), QString());
    }
    // The loader running, not yet unlocked.
    void Seized()
    {
        if (!marlquin_)
            Start();
        Click(IdSeizeTarget);
    }
    void Unlocked()
    {
        Seized();
        Click(IdErasedPassword);
        QVERIFY(Target().Unlocked());
    }
    void Click(CMarlquinDlg::ControlId id) { QTest::mouseClick(marlquin_->Control<QPushButton>(id), Qt::LeftButton); }
    QLineEdit* Edit(CMarlquinDlg::ControlId id) { return marlquin_->Control<QLineEdit>(id); }
    QLabel* Label(CMarlquinDlg::ControlId id) { return marlquin_->Control<QLabel>(id); }
    const sim::Msp430Target& Target()
    {
        const sim::Msp430Target* target = nullptr;
        board_->adapter.WithTarget([&](sim::Target& t) { target = dynamic_cast<sim::Msp430Target*>(&t); });
        return *target;
    }
    // Mode changes and loader commands since the last clear, by name; syncs included.
    QStringList Calls()
    {
        QStringList calls;
        for (const auto& event : board_->adapter.Recorded().Events())
            if (event.kind == sim::EventKind::Mode || event.kind == sim::EventKind::Target)
                calls << QString::fromStdString(event.name);
        return calls;
    }
    // The 32 data bytes of the last password frame the target received: header (80 to 8F), command
    // 10, lengths 24 24, address and length words, data.
    QByteArray PasswordSent()
    {
        const std::vector<uint8_t> bytes = board_->TargetBytes();
        const QByteArray all(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        const qsizetype command = all.lastIndexOf(QByteArray::fromHex("102424"));
        return command < 1 ? QByteArray() : all.mid(command + 7, 32);
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(work_->filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir home_;
    std::unique_ptr<QTemporaryDir> work_;
    std::unique_ptr<test::SimulatedBoard> board_;
    std::unique_ptr<Marlquin> marlquin_;
};

}  // namespace vantor

QTEST_MAIN(vantor::CommandsTest)
#include "commands_test.moc"
