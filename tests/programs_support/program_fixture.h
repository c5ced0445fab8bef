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

#include "programs_support/scripted_dialogs.h"
#include "settings/settings_store.h"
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

}  // namespace vantor::test
