// What the Tessmoor tests share: the started window and the commands it offers while the port is
// open and no command runs (and withholds while one does).
#pragma once

#include <QList>

#include "programs_support/program_fixture.h"
#include "tessmoor/tessmoor_dialog.h"

namespace vantor::test {

using Tessmoor = Started<CTessmoorDlg>;

inline const QList<CTessmoorDlg::ControlId> TessmoorCommands = {CTessmoorDlg::IdWriteFile,   CTessmoorDlg::IdVerifyFile,
                                                                CTessmoorDlg::IdResetTarget, CTessmoorDlg::IdClearLog,
                                                                CTessmoorDlg::IdPowerOff,    CTessmoorDlg::IdVerify};

}  // namespace vantor::test
