// Marlquin as its user starts it, for the tests of its window: the real dialog, the real
// library, boxes and file dialogs answered by a scripted seam.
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
#include "scripted_dialogs.h"
#include "settings_store.h"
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
struct Marlquin {
    explicit Marlquin(const QString& port = {}) : dialog(dialogs, settings, port)
    {
        dialog.OnInitDialog();
        dialog.show();
        // Keys and focus reach only the active window.
        dialog.activateWindow();
        active = QTest::qWaitForWindowActive(&dialog);
    }
    ~Marlquin() { Close_VANTOR(); }

    template <typename T>
    T* Control(int id)
    {
        return dialog.findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    QString Log()
    {
        dialog.FlushLogView();
        return Control<QPlainTextEdit>(1001)->toPlainText();
    }
    QStringList EnabledCommands()
    {
        QStringList enabled;
        for (const int id : CommandIds)
            if (Control<QWidget>(id)->isEnabled())
                enabled << QString::number(id);
        return enabled;
    }
    QStringList AllCommands()
    {
        QStringList all;
        for (const int id : CommandIds)
            all << QString::number(id);
        return all;
    }

    bool active = false;
    test::ScriptedDialogs dialogs;
    settings::SettingsStore settings{QStringLiteral("Quorvane"), QStringLiteral("Marlquin")};
    CMarlquinDlg dialog;
};

inline QString ConfigFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quorvane/Marlquin.conf");
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace vantor
