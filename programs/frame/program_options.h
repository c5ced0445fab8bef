// The command line every dialog program understands: --port for this run, --user-folder for the
// desktop entry, and the usual --help and --version.
#pragma once

#include <QString>
#include <QStringList>

namespace vantor::frame {

struct ProgramOptions {
    // Port name for this run only; empty: the stored one.
    QString port;
    // Set when the program is to run in its per-user folder.
    bool userFolder = false;
};

// Parses the application's arguments; prints help or version and exits for --help, --version and
// a usage error. description is the one line shown above the options.
ProgramOptions ParseProgramOptions(const QStringList& arguments, const QString& description);

// $XDG_STATE_HOME/<company>/<program> (~/.local/state when unset), created private to the user,
// made the working directory. False with reason when that failed.
bool EnterUserFolder(const QString& company, const QString& program, QString& reason);

}  // namespace vantor::frame
