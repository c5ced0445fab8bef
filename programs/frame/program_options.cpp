#include "frame/program_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

namespace vantor::frame {

ProgramOptions ParseProgramOptions(const QStringList& arguments, const QString& description)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Use the serial port <name> for this run (a device path, COMn, or "
                                                 "rfc2217://host:port); the stored choice stays."),
                                  QStringLiteral("name"));
    const QCommandLineOption userFolder(QStringLiteral("user-folder"),
                                        QStringLiteral("Run in the per-user folder (~/.local/state/...), where the "
                                                       "event log is written."));
    parser.addOption(port);
    parser.addOption(userFolder);
    parser.process(arguments);

    ProgramOptions options;
    options.port = parser.value(port);
    options.userFolder = parser.isSet(userFolder);
    return options;
}

bool EnterUserFolder(const QString& company, const QString& program, QString& reason)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = state + QLatin1Char('/') + company + QLatin1Char('/') + program;
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("Cannot create %1").arg(folder);
        return false;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QDir::setCurrent(folder)) {
        reason = QStringLiteral("Cannot change into %1").arg(folder);
        return false;
    }
    return true;
}

}  // namespace vantor::frame
