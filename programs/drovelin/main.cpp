// Drovelin: the one-button MSP430 production writer.
#include "drovelin/drovelin_dialog.h"
#include "drovelin/drovelin_texts.h"
#include "frame/program_main.h"

int main(int argc, char* argv[])
{
    return vantor::frame::RunDialogProgram<vantor::CDrovelinDlg>(
        argc, argv,
        {QStringLiteral("Drovelin"), QStringLiteral("YourCompany"), QLatin1String(vantor::DrovelinVersion),
         QStringLiteral("One-button MSP430 production writer.")});
}
