// Drovelin: the one-button MSP430 production writer.
#include <QApplication>

#include <cstdio>

#include "program_options.h"
#include "settings_store.h"
#include "termination_signals.h"
#include "drovelin_dialog.h"
#include "user_dialogs.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Drovelin"));
    QApplication::setOrganizationName(QStringLiteral("YourCompany"));
    QApplication::setApplicationVersion(QLatin1String(vantor::DrovelinVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("drovelin"));

    const auto options = vantor::frame::ParseProgramOptions(QApplication::arguments(),
                                                            QStringLiteral("One-button MSP430 production writer."));
    QString reason;
    if (options.userFolder &&
        !vantor::frame::EnterUserFolder(QStringLiteral("YourCompany"), QStringLiteral("Drovelin"), reason)) {
        std::fprintf(stderr, "drovelin: %s\n", qPrintable(reason));
        return 1;
    }

    vantor::frame::QtUserDialogs dialogs;
    vantor::frame::SettingsStore settings(QStringLiteral("YourCompany"), QStringLiteral("Drovelin"));
    vantor::CDrovelinDlg dialog(dialogs, settings, options.port);
    vantor::frame::OnTerminationSignal([&dialog] { dialog.EndWhenIdle(); });
    dialog.OnInitDialog();
    dialog.exec();
    return 0;
}
