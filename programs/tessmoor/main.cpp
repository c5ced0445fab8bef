// Tessmoor: write and verify MSP430 flash through the bootstrap loader, with an event log.
#include <QApplication>

#include <cstdio>

#include "program_options.h"
#include "settings_store.h"
#include "termination_signals.h"
#include "tessmoor_dialog.h"
#include "user_dialogs.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessmoor"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QLatin1String(vantor::TessmoorVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("tessmoor"));

    const auto options = vantor::frame::ParseProgramOptions(
        QApplication::arguments(), QStringLiteral("Write and verify MSP430 flash through the bootstrap loader."));
    QString reason;
    if (options.userFolder &&
        !vantor::frame::EnterUserFolder(QStringLiteral("Quorvane"), QStringLiteral("Tessmoor"), reason)) {
        std::fprintf(stderr, "tessmoor: %s\n", qPrintable(reason));
        return 1;
    }

    vantor::frame::QtUserDialogs dialogs;
    vantor::frame::SettingsStore settings(QStringLiteral("Quorvane"), QStringLiteral("Tessmoor"));
    vantor::CTessmoorDlg dialog(dialogs, settings, options.port);
    vantor::frame::OnTerminationSignal([&dialog] { dialog.EndWhenIdle(); });
    dialog.OnInitDialog();
    dialog.exec();
    return 0;
}
