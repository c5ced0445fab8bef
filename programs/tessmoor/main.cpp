// Tessmoor: write and verify MSP430 flash through the bootstrap loader, with an event log.
#include "frame/program_main.h"
#include "tessmoor/tessmoor_dialog.h"
#include "tessmoor/tessmoor_texts.h"

int main(int argc, char* argv[])
{
    return vantor::frame::RunDialogProgram<vantor::CTessmoorDlg>(
        argc, argv,
        {QStringLiteral("Tessmoor"), QStringLiteral("Quorvane"), QLatin1String(vantor::TessmoorVersion),
         QStringLiteral("Write and verify MSP430 flash through the bootstrap loader.")});
}
