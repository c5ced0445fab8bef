// What every dialog program's main does: the application's names, the command line, the
// per-user folder, the settings store, the dialog run modally, and termination signals that end
// it as its close button does.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>

#include <cstdio>

#include "frame/program_options.h"
#include "frame/termination_signals.h"
#include "frame/user_dialogs.h"
#include "settings/settings_store.h"

namespace vantor::frame {

struct ProgramInfo {
    QString name;         // "Marlquin": message-box captions, the settings file
    QString company;      // the settings' company key
    QString version;      // for --version
    QString description;  // one line for --help
};

// The program's window icon from its resource PNGs (":/icons/<size>/<name>.png").
QIcon ProgramIcon(const QString& name);

// Dialog: constructed from (UserDialogs&, SettingsStore&, port for this run), with OnInitDialog(),
// EndOnSignal() and HasEnded().
template <typename Dialog>
int RunDialogProgram(int argc, char* argv[], const ProgramInfo& info)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(info.name);
    QApplication::setOrganizationName(info.company);
    QApplication::setApplicationVersion(info.version);
    QGuiApplication::setDesktopFileName(info.name.toLower());

    const ProgramOptions options = ParseProgramOptions(QApplication::arguments(), info.description);
    QString reason;
    if (options.userFolder && !EnterUserFolder(info.company, info.name, reason)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(info.name.toLower()), qPrintable(reason));
        return 1;
    }
    QtUserDialogs dialogs;
    settings::SettingsStore settings(info.company, info.name);
    Dialog dialog(dialogs, settings, options.port);
    OnTerminationSignal([&dialog] { dialog.EndOnSignal(); });
    dialog.setWindowIcon(ProgramIcon(info.name.toLower()));
    dialog.OnInitDialog();
    // A signal under a box of the start-up may have ended the dialog already.
    if (!dialog.HasEnded())
        dialog.exec();
    return 0;
}

}  // namespace vantor::frame
