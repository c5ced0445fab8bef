// Marlquin: the full service tool for the MSP430 bootstrap loader.
#include <QApplication>

#include <cstdio>

#include "marlquin_dialog.h"
#include "program_options.h"
#include "settings_store.h"
#include "termination_signals.h"
#include "user_dialogs.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marlquin"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QLatin1String(vantor::MarlquinVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("marlquin"));

    const auto options = vantor::frame::ParseProgramOptions(
        QApplication::arguments(), QStringLiteral("Full service tool for the MSP430 bootstrap loader."));
    QString reason;
    if (options.userFolder &&
        !vantor::frame::EnterUserFolder(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"), reason)) {
        std::fprintf(stderr, "marlquin: %s\n", qPrintable(reason));
        return 1;
    }

    vantor::frame::QtUserDialogs dialogs;
    vantor::frame::SettingsStore settings(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"));
    vantor::CMarlquinDlg dialog(dialogs, settings, options.port);
    vantor::frame::OnTerminationSignal([&dialog] { dialog.EndWhenIdle(); });
    dialog.OnInitDialog();
    dialog.exec();
    return 0;
}
