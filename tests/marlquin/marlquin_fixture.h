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

#include "marlquin_dialog.h"
#include "program_fixture.h"
#include "vantor.h"

namespace vantor {

// Every control the commands disable, by id, in the order they are disabled.
inline const QList<int> CommandIds = {1063, 1064, 1003, 1007, 1004, 1006, 1016, 1017, 1018, 1015, 1014,
                                      1012, 1020, 1000, 1023, 1013, 1011, 1061, 1002, 1008, 1005, 1024};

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
