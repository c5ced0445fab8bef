// Marlquin: the full service tool for the MSP430 bootstrap loader.
#include "frame/program_main.h"
#include "marlquin/marlquin_dialog.h"
#include "marlquin/marlquin_texts.h"

int main(int argc, char* argv[])
{
    return vantor::frame::RunDialogProgram<vantor::CMarlquinDlg>(
        argc, argv,
        {QStringLiteral("Marlquin"), QStringLiteral("Quorvane"), QLatin1String(vantor::MarlquinVersion),
         QStringLiteral("Full service tool for the MSP430 bootstrap loader.")});
}
