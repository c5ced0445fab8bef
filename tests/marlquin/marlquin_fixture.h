// Marlquin as its user starts it, for the tests of its window: the programs' shared fixture with
// Marlquin's list of command controls and texts.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "marlquin/marlquin_dialog.h"
#include "programs_support/program_fixture.h"
#include "vantor.h"

namespace vantor {

using enum CMarlquinDlg::ControlId;

// Every control the commands disable, by id, in the order they are disabled.
inline const QList<CMarlquinDlg::ControlId> CommandIds = {
    IdWrite,       IdRead,      IdPasswordFromImage, IdMassErase,    IdResend,      IdErasedPassword,
    IdWriteFile,   IdReadFile,  IdVerifyFile,        IdLoadPc,       IdEraseSector, IdSeizeTarget,
    IdResetTarget, IdClearLog,  IdPowerOff,          IdStartAddress, IdByteCount,   IdTransmitData,
    IdPassword0,   IdPassword1, IdPortList,          IdVerify};

inline QString Library(const QString& text)
{
    return QStringLiteral("Marlquin|%1|Exclamation|Ok").arg(text);
}

inline const QString CommPortError = QStringLiteral(
    "Comm Port Error|Failed to open bootloader port.  Reopen before attempting to use application|None|Ok");

// Marlquin as its user starts it: settings, event log, banner, port, adapter line.
struct Marlquin : test::Started<CMarlquinDlg> {
    explicit Marlquin(const QString& port = {}) : Started(QStringLiteral("Quorvane"), QStringLiteral("Marlquin"), port)
    {
    }

    QStringList EnabledCommands() { return Enabled(CommandIds); }
    QStringList AllCommands()
    {
        QStringList all;
        for (const int id : CommandIds)
            all << QString::number(id);
        return all;
    }
};

inline QString ConfigFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quorvane/Marlquin.conf");
}

using test::FileBytes;

}  // namespace vantor
