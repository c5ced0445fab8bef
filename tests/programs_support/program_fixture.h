// A dialog program as its user starts it, for the tests of the writer programs: settings in a
// scratch profile, a scratch working folder, the real dialog and library, boxes and file dialogs
// answered by the scripted seam, and a simulated MSP430 board on a pseudo-terminal.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "programs_support/scripted_dialogs.h"
#include "settings/settings_store.h"
#include "support/elf_writer.h"
#include "support/simulated_board.h"
#include "vantor.h"
#include "vantor_sim/msp430_target.h"

namespace vantor::test {

// The profile and working folder of one test process: the settings' folder is fixed once per
// process, and every test starts from an empty profile in a new working folder.
class TestHome {
public:
    void InitTestCase(const QString& programName)
    {
        QCoreApplication::setApplicationName(programName);
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void Init()
    {
        QDir(home_.filePath(QStringLiteral("config"))).removeRecursively();
        work_ = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(work_->path());
    }
    void Cleanup()
    {
        Close_VANTOR();
        QDir::setCurrent(home_.path());
        work_.reset();
    }
    QString Work(const QString& name) const { return work_->filePath(name); }
    QString ConfigFile(const QString& company, const QString& program) const
    {
        return home_.filePath(QStringLiteral("config/%1/%2.conf").arg(company, program));
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Work(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return file.fileName();
    }

private:
    QTemporaryDir home_;
    std::unique_ptr<QTemporaryDir> work_;
};

// A simulated board with an MSP430 behind the adapter.
inline std::unique_ptr<SimulatedBoard> Msp430Board(sim::BslFaults faults = {})
{
    return std::make_unique<SimulatedBoard>(sim::AdapterOptions{},
                                            std::make_unique<sim::Msp430Target>(sim::DefaultMsp430Profile(), faults));
}

inline const sim::Msp430Target& TargetOf(SimulatedBoard& board)
{
    const sim::Msp430Target* target = nullptr;
    board.adapter.WithTarget([&](sim::Target& t) { target = dynamic_cast<sim::Msp430Target*>(&t); });
    return *target;
}

// Mode changes and loader commands the board saw since its record was last cleared.
inline QStringList Calls(SimulatedBoard& board)
{
    QStringList calls;
    for (const auto& event : board.adapter.Recorded().Events())
        if (event.kind == sim::EventKind::Mode || event.kind == sim::EventKind::Target)
            calls << QString::fromStdString(event.name);
    return calls;
}

// Waits until the event loop has run everything queued up to now (posted events and zero-time
// timers, a window's repaint among them); a test then checks what it must see, or that nothing
// queued did what it must not. False when the loop did not get there.
inline bool EventLoopCaughtUp()
{
    bool reached = false;
    const QObject waiting;  // takes the timer with it when the wait gives up
    QTimer::singleShot(0, &waiting, [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; });
}

// Waits until the display server shows window as it draws itself now (buttons enabled again,
// texts changed), so that a grab from the screen is a true picture of it. False when it never did.
inline bool ShownAsDrawn(QWidget& window)
{
    return QTest::qWaitFor([&window] {
        const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return drawn == shown;
    });
}

template <typename Dialog>
struct Started {
    // The program's own names for its controls.
    using ControlId = typename Dialog::ControlId;

    Started(const QString& company, const QString& program, const QString& port)
        : settings(company, program), dialog(dialogs, settings, port)
    {
        dialog.OnInitDialog();
        dialog.show();
        dialog.activateWindow();
        active = QTest::qWaitForWindowActive(&dialog);
    }
    ~Started() { Close_VANTOR(); }

    template <typename T = QWidget>
    T* Control(ControlId id)
    {
        return dialog.template findChild<T*>(QStringLiteral("id%1").arg(static_cast<int>(id)));
    }
    void Click(ControlId id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }
    // The event log's view (programs that keep one), with what it gathered since the event loop
    // last ran.
    QString Log()
    {
        dialog.FlushLogView();
        return Control<QPlainTextEdit>(Dialog::IdLogView)->toPlainText();
    }
    // The enabled ones among ids, by number.
    QStringList Enabled(const QList<ControlId>& ids)
    {
        QStringList enabled;
        for (const ControlId id : ids)
            if (Control(id)->isEnabled())
                enabled << QString::number(id);
        return enabled;
    }

    bool active = false;
    ScriptedDialogs dialogs;
    settings::SettingsStore settings;
    Dialog dialog;
};

inline frame::FileChoice Choose(const QString& path, int filter)
{
    return {true, path, filter};
}

inline QString Lines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Code in flash at 0xF000 and vectors, so that the image's own password unlocks the target.
inline const QByteArray SmallImage = "@F000\n31 40 00 0A 3F 40 34 12\n@FFE0\n"
                                     "00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0\n"
                                     "00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0 00 F0\nq\n";
// The same bytes in Intel HEX.
inline const QByteArray SmallImageHex = ":08F000003140000A3F403412C8\n"
                                        ":10FFE00000F000F000F000F000F000F000F000F091\n"
                                        ":10FFF00000F000F000F000F000F000F000F000F081\n"
                                        ":00000001FF\n";

// The same bytes in S-record, and as an ELF file's loadable segments.
inline const QByteArray SmallImageSRecord = "S0030000FC\n"
                                            "S10BF0003140000A3F403412C4\n"
                                            "S113FFE000F000F000F000F000F000F000F000F08D\n"
                                            "S113FFF000F000F000F000F000F000F000F000F07D\n"
                                            "S5030003F9\n"
                                            "S9030000FC\n";
inline QByteArray SmallImageElf()
{
    std::vector<uint8_t> vectors;
    for (int i = 0; i < 16; ++i)
        vectors.insert(vectors.end(), {0x00, 0xF0});
    const std::string bytes =
        WriteElf(ElfFile{{{0xF000, {0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}}, {0xFFE0, vectors}}, 0xF000});
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

// The open dialog's filters, as every program offers them: the two of the original programs at
// their indexes, the further types, and all images last.
inline const QString OpenImageFilters =
    QStringLiteral("TI Text Files (*.txt);;Intel Hex Files (*.hex);;"
                   "Motorola S-Record Files (*.s19 *.s28 *.s37 *.srec *.mot);;ELF Files (*.elf *.out);;"
                   "All Images (*.txt *.hex *.ihex *.a43 *.s19 *.s28 *.s37 *.srec *.mot *.elf *.out)");

// The rows of the programs' tests of the further filters: a file, the filter chosen for it, and
// either nothing in the box (the image reaches the board) or what the one box must say (nothing
// reaches the board). An empty box for an index no filter has: the command just stops.
inline void FurtherFilterRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("written");
    QTest::newRow("S-record filter, any name") << "fw.img" << SmallImageSRecord << 3 << "" << true;
    QTest::newRow("ELF filter, any name") << "fw.img" << SmallImageElf() << 4 << "" << true;
    QTest::newRow("all images: S-record") << "fw.s19" << SmallImageSRecord << 5 << "" << true;
    QTest::newRow("all images: ELF named .out") << "fw.out" << SmallImageElf() << 5 << "" << true;
    QTest::newRow("all images: Intel HEX") << "fw.hex" << SmallImageHex << 5 << "" << true;
    QTest::newRow("all images: TI-TXT without a name's help") << "fw" << SmallImage << 5 << "" << true;
    QTest::newRow("all images: content untold")
        << "fw.img" << QByteArray("firmware\n") << 5 << "cannot tell the format: choose its format in the file dialog's"
        << false;
    QTest::newRow("all images: the name contradicts the content")
        << "fw.hex" << SmallImageSRecord << 5 << "reads as S-record but the extension .hex stands for Intel HEX"
        << false;
    QTest::newRow("S-record filter, TI-TXT content") << "fw.s19" << SmallImage << 3 << "line 1" << false;
    QTest::newRow("ELF filter, S-record content") << "fw.elf" << SmallImageSRecord << 4 << "not an ELF file" << false;
    QTest::newRow("no sixth filter") << "fw.s19" << SmallImageSRecord << 6 << "" << false;
}

// After a Write File... through one of the further filters: the open dialog offered the filters,
// and either the image reached the board with no box, or the one box names the file and its
// refusal and nothing reached the board.
inline void CheckFurtherFilterResult(const ScriptedDialogs& dialogs, SimulatedBoard& board, const QString& image,
                                     const QString& refusal, bool written)
{
    QCOMPARE(dialogs.fileDialogs, QStringList{QStringLiteral("open|%1|").arg(OpenImageFilters)});
    if (refusal.isEmpty()) {
        QCOMPARE(Lines(dialogs.boxes), QString());
    } else {
        QCOMPARE(dialogs.boxes.size(), 1);
        const QString text = dialogs.boxes[0].section(QLatin1Char('|'), 1, 1);
        QVERIFY2(text.contains(image) && text.contains(refusal), qPrintable(text));
    }
    if (written) {
        QCOMPARE(TargetOf(board).Dump(0xF000, 8),
                 (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x34, 0x12}));
    } else {
        QCOMPARE(Calls(board), QStringList{});
    }
}

}  // namespace vantor::test
