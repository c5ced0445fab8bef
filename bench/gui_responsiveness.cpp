// How the dialog programs feel while the library works: Marlquin's real window (offscreen
// platform) against the simulator at real wire timing.
//
//   bench_gui_responsiveness          a 10 ms timer's lateness while a 60 000-byte image is written
//                                     with verify (the log view taking every library text)
//   bench_gui_responsiveness start    time from start to the adapter line shown (mean of 5)
//   bench_gui_responsiveness sequence the timer's lateness over Tessmoor's whole Write File... (start,
//                                     erase, password, write with verify, power off) and a Reset
//                                     Target, as a user clicks them
//   bench_gui_responsiveness stop     SIGTERM's way (EndOnSignal) 5 s into that write: time until
//                                     the window has ended, the target powered off
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "marlquin/marlquin_dialog.h"
#include "programs_support/scripted_dialogs.h"
#include "settings/settings_store.h"
#include "tessmoor/tessmoor_dialog.h"
#include "vantor.h"
#include "vantor_sim/adapter.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/pty_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Board {
    Board()
        : target(new vantor::sim::Msp430Target()), adapter(Options(), std::unique_ptr<vantor::sim::Target>(target)),
          server(adapter)
    {
        server.Start();
    }
    static vantor::sim::AdapterOptions Options()
    {
        vantor::sim::AdapterOptions options;
        options.timing = vantor::sim::WireTiming::RealTime(9600);
        return options;
    }
    QString Path() const { return QString::fromStdString(server.DevicePath()); }
    // Bytes in both directions, and the simulated flash time, so far.
    uint64_t WireBytes() const { return adapter.Recorded().Counts().bytes + adapter.BytesSent(); }
    double FlashSeconds()
    {
        double seconds = 0;
        adapter.WithTarget([&](vantor::sim::Target&) {
            seconds = std::chrono::duration<double>(target->Statistics().FlashTime()).count();
        });
        return seconds;
    }

    vantor::sim::Msp430Target* target;  // owned by the adapter
    vantor::sim::Adapter adapter;
    vantor::sim::PtyServer server;
};

struct Marlquin {
    explicit Marlquin(const QString& port) : dialog(dialogs, settings, port) {}
    vantor::test::ScriptedDialogs dialogs;
    vantor::settings::SettingsStore settings{QStringLiteral("Quorvane"), QStringLiteral("Marlquin")};
    vantor::CMarlquinDlg dialog;
};

std::string WriteImage(const QString& folder)
{
    const std::string path = (folder + QStringLiteral("/image.txt")).toStdString();
    std::ofstream out(path);
    auto run = [&](uint32_t address, uint32_t count) {
        char line[16];
        std::snprintf(line, sizeof line, "@%04X\n", address);
        out << line;
        for (uint32_t i = 0; i < count; ++i) {
            std::snprintf(line, sizeof line, "%02X%c", (address + i * 13) & 0xFF,
                          (i % 16 == 15 || i + 1 == count) ? '\n' : ' ');
            out << line;
        }
    };
    run(0x1100, 60000);
    run(0xFFE0, 32);
    out << "q\n";
    return path;
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

int StartToAdapterLine()
{
    constexpr int Runs = 5;
    double total = 0;
    double best = 1e9;
    for (int run = 0; run < Runs; ++run) {
        Board board;
        Marlquin marlquin(board.Path());
        const auto start = Clock::now();
        marlquin.dialog.OnInitDialog();
        marlquin.dialog.show();
        QApplication::processEvents();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const auto* line = marlquin.dialog.findChild<QLabel*>(QStringLiteral("id1021"));
        if (line == nullptr || !line->text().startsWith(QStringLiteral("Adapter v"))) {
            std::fprintf(stderr, "no adapter line\n");
            return 1;
        }
        total += seconds;
        best = std::min(best, seconds);
        marlquin.dialog.EndDialog();
    }
    std::printf("Start to adapter line shown (mean of %d): %.3f s, best %.3f s\n", Runs, total / Runs, best);
    std::printf("  of which the adapter's fixed pauses: 0.700 s (power down 200 ms, identification 500 ms)\n");
    return 0;
}

int LatenessDuringWrite()
{
    Board board;
    Marlquin marlquin(board.Path());
    marlquin.dialog.OnInitDialog();
    marlquin.dialog.show();
    QTemporaryDir folder;
    const std::string image = WriteImage(folder.path());

    std::vector<double> lateness;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        lateness.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 10.0));
        sinceTick.start();
    });

    const std::vector<uint8_t> erased(32, 0xFF);
    vantor::frame::CommandGuard::Scope running(marlquin.dialog.Guard());
    if (!InitializeTarget_VANTOR(1) || !MassErase_VANTOR() || !SetPasswordData_VANTOR(erased.data())) {
        std::fprintf(stderr, "%s\n", vantor::frame::LastErrorText().c_str());
        return 1;
    }
    board.adapter.Recorded().Clear();
    const uint64_t sentBefore = board.adapter.BytesSent();
    const double flashBefore = board.FlashSeconds();
    sinceTick.start();
    tick.start(10);
    const auto start = Clock::now();
    const int written = WriteFile_VANTOR(image.c_str(), 1, 1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    tick.stop();
    if (!written) {
        std::fprintf(stderr, "%s\n", vantor::frame::LastErrorText().c_str());
        return 1;
    }
    const auto bytes = board.adapter.Recorded().Counts().bytes + board.adapter.BytesSent() - sentBefore;
    const double wire = static_cast<double>(bytes) * 11.0 / 9600.0;
    const double flash = board.FlashSeconds() - flashBefore;
    std::printf("Write File... of 60 032 bytes with verify in Marlquin's window (WriteFile_VANTOR)\n");
    std::printf("  %llu bytes on the wire = %.3f s, simulated flash %.3f s: floor %.3f s\n",
                static_cast<unsigned long long>(bytes), wire, flash, wire + flash);
    std::printf("  measured %.3f s, ratio %.4f\n", seconds, seconds / (wire + flash));
    std::printf("10 ms timer during the write: %zu ticks\n", lateness.size());
    std::printf("  lateness: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms\n", Percentile(lateness, 0.5),
                Percentile(lateness, 0.99), Percentile(lateness, 1.0));
    std::printf("  (the library dispatches events about every 10 ms while it waits)\n");
    return 0;
}

// The 10 ms timer's lateness, one list per phase of what the user clicks.
struct Ticks {
    Ticks()
    {
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            phases.back().second.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 10.0));
            sinceTick.start();
        });
    }
    void Phase(const char* name)
    {
        phases.emplace_back(name, std::vector<double>{});
        if (!tick.isActive()) {
            sinceTick.start();
            tick.start(10);
        }
    }
    void Print()
    {
        tick.stop();
        std::vector<double> all;
        for (const auto& [name, lateness] : phases) {
            if (lateness.empty())
                continue;
            all.insert(all.end(), lateness.begin(), lateness.end());
            std::printf("  %-36s %6zu ticks, 99th percentile %6.2f ms, worst %6.2f ms\n", name, lateness.size(),
                        Percentile(lateness, 0.99), Percentile(lateness, 1.0));
        }
        std::printf("  %-36s %6zu ticks, 99th percentile %6.2f ms, worst %6.2f ms\n", "whole sequence", all.size(),
                    Percentile(all, 0.99), Percentile(all, 1.0));
    }

    QTimer tick;
    QElapsedTimer sinceTick;
    std::vector<std::pair<const char*, std::vector<double>>> phases;
};

// Tessmoor started on a real-time board, its file dialog answering with the 60 KB image.
struct TessmoorOnBoard {
    TessmoorOnBoard() : tessmoor(dialogs, store, board.Path())
    {
        tessmoor.OnInitDialog();
        tessmoor.show();
        dialogs.fileAnswers << vantor::frame::FileChoice{true, QString::fromStdString(WriteImage(folder.path())), 1};
    }

    Board board;
    QTemporaryDir folder;
    vantor::test::ScriptedDialogs dialogs;
    vantor::settings::SettingsStore store{QStringLiteral("Quorvane"), QStringLiteral("Tessmoor")};
    vantor::CTessmoorDlg tessmoor;
};

int LatenessOverTessmoorSequence()
{
    TessmoorOnBoard run;
    auto& tessmoor = run.tessmoor;
    auto& dialogs = run.dialogs;

    Ticks ticks;
    Ticks* current = &ticks;
    // Phase boundaries as the status texts announce them.
    const auto watch = QObject::connect(
        tessmoor.findChild<QPlainTextEdit*>(QStringLiteral("id1001")), &QPlainTextEdit::textChanged, [&] {
            const QString text =
                tessmoor.findChild<QPlainTextEdit*>(QStringLiteral("id1001"))->toPlainText().right(200);
            const char* last = current->phases.back().first;
            auto enter = [&](const char* marker, const char* name) {
                if (text.contains(QLatin1String(marker)) && std::string(last) != name && current->phases.size() < 8)
                    current->Phase(name);
            };
            if (std::string(last) == "Write File...: start, erase, password")
                enter("Writing", "Write File...: write with verify");
            else if (std::string(last) == "Write File...: write with verify")
                enter("Powering down", "Write File...: power off");
        });
    const auto start = Clock::now();
    ticks.Phase("Write File...: start, erase, password");
    tessmoor.OnWriteFile();
    const double writeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    ticks.Phase("Reset Target");
    const auto reset = Clock::now();
    tessmoor.OnResetTarget();
    const double resetSeconds = std::chrono::duration<double>(Clock::now() - reset).count();
    QObject::disconnect(watch);
    if (!dialogs.boxes.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(dialogs.boxes.join(QLatin1Char('\n'))));
        return 1;
    }
    std::printf("Tessmoor: Write File... (60 032 bytes, with verify) %.1f s, Reset Target %.2f s\n", writeSeconds,
                resetSeconds);
    std::printf("10 ms timer, lateness by phase:\n");
    ticks.Print();
    tessmoor.EndDialog();
    return 0;
}

int StopDuringWrite()
{
    TessmoorOnBoard run;
    auto& tessmoor = run.tessmoor;
    Board& board = run.board;
    Clock::time_point signalled;
    QTimer::singleShot(5000, &tessmoor, [&] {
        signalled = Clock::now();
        tessmoor.EndOnSignal();
    });
    tessmoor.OnWriteFile();
    while (!tessmoor.HasEnded())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    const bool poweredOff = board.adapter.Recorded().Counts().bytes > 0;
    std::printf("Termination signal 5 s into Tessmoor's Write File... (60 032 bytes at 9600 baud):\n");
    std::printf("  window ended %.3f s after the signal%s\n", seconds, poweredOff ? "" : " (no traffic recorded)");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlquin"));
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    if (argc > 1 && std::string(argv[1]) == "start")
        return StartToAdapterLine();
    if (argc > 1 && std::string(argv[1]) == "sequence")
        return LatenessOverTessmoorSequence();
    if (argc > 1 && std::string(argv[1]) == "stop")
        return StopDuringWrite();
    return LatenessDuringWrite();
}
