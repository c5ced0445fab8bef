// The main window every dialog program is built on: a fixed-size dialog laid out in dialog
// units, that Enter and Esc cannot close, with an About entry (F1 and the context menu), the
// library bound to it, its command controls enabled and disabled together, and a close request
// that never pulls the window from under a running library call.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/command_guard.h"
#include "frame/connection_dialog.h"
#include "frame/data_exchange.h"
#include "frame/dialog_units.h"
#include "frame/edit_style.h"
#include "frame/library_binding.h"
#include "frame/port_choice.h"
#include "frame/port_session.h"

namespace vantor::settings {
class SettingsStore;
}

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantor::frame {

class UserDialogs;
class PortListBox;

class ProgramDialog : public QDialog {
    Q_OBJECT
public:
    // portForThisRun: a port name for this run (--port), used in place of the stored one.
    ProgramDialog(UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun);
    ~ProgramDialog() override;

    // Enter and Esc reach these; they do nothing.
    void accept() override {}
    void reject() override {}

    // Enables or disables the command controls together. Disabling remembers the control that
    // has the focus (one reference for the whole process); enabling gives it the focus back.
    void EnableCommands(int enable);

    CommandGuard& Guard() { return guard_; }
    // Ends the dialog: the program's shut-down steps run once, then the window closes.
    void EndDialog();
    // Ends the dialog without a close request's checks, as soon as no library call runs.
    void EndWhenIdle();
    // The shut-down steps alone, once; for a window destroyed without ending.
    void RunShutdownOnce();
    bool HasEnded() const { return ended_; }
    // A termination signal: open boxes close as their close button would, later ones are not
    // shown, a running library call stops between two frames, and the dialog ends as soon as no
    // call runs.
    void EndOnSignal();

    // The port session; set up by the program's constructor.
    PortSession& Session() { return *session_; }
    // The wiring and loader family in use (read with the settings, changed in the dialog).
    const Connection& CurrentConnection() const { return connection_; }
    // "Connection...": the dialog; on OK the choice is stored and the port opened again with it.
    // Asked for while a library call runs, it shows once the call has returned. Never disabled:
    // a port that failed to open may need another wiring to open at all.
    void ShowConnection();

protected:
    // The library's notification, on this thread, while a library call runs.
    virtual void OnLibraryNotify(int32_t kind, const void* record) = 0;
    // The window's shut-down steps (settings, port, log); run once, when the dialog ends.
    virtual void OnDestroy() {}
    // A close request: true to end the dialog, when every field can be taken back from its control
    // (a field that cannot shows why and gets the focus).
    virtual bool CanClose() { return ddx_.Take(); }
    // Runs when the connection was read with the settings or chosen in the dialog, before the
    // port opens with it.
    virtual void OnConnectionChanged() {}
    // Runs after EnableCommands has enabled or disabled the command controls.
    virtual void OnCommandsEnabled(int /*enable*/) {}
    // A port chosen in the list by the user: change runs now, or, while a library call runs, once
    // it has returned, with the newest choice selected again (the call's own closing steps may
    // show the old one). The choice is what the program stores at its end.
    void OnPortSelected(QComboBox* list, const std::function<void()>& change);
    void SetPortSession(PortSession::Reports reports);
    // After a failed call: the session learns whether the port's device went away.
    void NoteFailure(const std::string& text);
    // Settings problems (values that cannot be read, a file that cannot be written) not told
    // yet, each naming the settings file.
    QStringList NewSettingsProblems();
    // How the program tells them (its log, or a box).
    virtual void TellSettingsProblems() = 0;

    // Reads a program's settings struct; its port becomes the one for this run where one was given.
    template <typename Settings>
    void LoadFields(Settings& fields)
    {
        fields.Load(store_);
        LoadConnection();
        portChoice_.Start(fields.port, portForThisRun_);
        fields.port = portChoice_.StartName();
    }
    // The start every program makes before its window shows: the fields shown, the settings read,
    // the port list offering the stored port and the machine's, what the program does before the
    // port opens (its log and banner, its library line), the settings problems told, the port
    // opened (the commands disabled when that failed), and the fields shown again.
    template <typename Settings>
    void StartDialog(Settings& fields, const std::function<void()>& beforePortOpens)
    {
        ddx_.Show();
        LoadFields(fields);
        OfferPorts(fields.port);
        beforePortOpens();
        TellSettingsProblems();
        if (session_->Open(fields.port, fields.patchFile) == 0)
            EnableCommands(0);
        ddx_.Show();
    }
    // The user chose another port in the list: the fields taken, the port changed, the fields shown.
    template <typename Settings>
    void ChangePort(Settings& fields)
    {
        ddx_.Take();
        ReopenPort(fields.port, fields.patchFile);
        ddx_.Show();
    }
    // Writes it back with the port the user chose (or the stored one), and tells what failed.
    // Returns 1 when everything was stored.
    template <typename Settings>
    int SaveFields(Settings fields)
    {
        fields.port = portChoice_.ToStore(fields.port);
        const bool saved = fields.Save(store_);
        TellSettingsProblems();
        return saved ? 1 : 0;
    }

    void closeEvent(QCloseEvent* event) override;

    // Layout helpers: every control at its rectangle in dialog units, objectName "id<id>" when it
    // has one, accessible name from its caption or the given text.
    void SetDialogSize(int width, int height);
    QLabel* MakeLabel(int id, const QString& text, int x, int y, int width, int height);
    QPushButton* MakeButton(int id, const QString& text, int x, int y, int width, int height);
    QLineEdit* MakeEdit(int id, const QString& accessibleName, EditStyle style, int x, int y, int width, int height);
    QPlainTextEdit* MakeLogView(int id, int x, int y, int width, int height);
    // A button that runs handler when clicked.
    QPushButton* MakeCommand(int id, const QString& text, int x, int y, int width, int height,
                             std::function<void()> handler);
    // The serial-port list, offering "COM1" to "COM<fixedPorts>" until the start adds the
    // machine's ports and the stored one; a choice the user makes runs change (see OnPortSelected).
    PortListBox* MakePortList(int id, int fixedPorts, int x, int y, int width, int height,
                              std::function<void()> change);
    QCheckBox* MakeCheck(int id, const QString& text, int x, int y, int width, int height);
    // The hidden OK (default) and Cancel buttons that receive Enter and Esc.
    void MakeHiddenOkCancel(int okX, int okY, int cancelX, int cancelY);
    // "&About <Program>..." on F1 and in the dialog's context menu, followed there by
    // "&Connection...".
    void AddAboutEntry(const QString& text, std::function<void()> show);
    void SetCommandControls(std::vector<QWidget*> controls) { commands_ = std::move(controls); }

    // The file dialog for an image: newFile allows a name that does not exist yet (and offers the
    // two types a file read from the target is saved as). Nothing when cancelled; a file type of
    // 0 when the selected filter names none, or when the all-images filter was selected and the
    // file's content does not tell its type (the user is told why).
    struct ImageChoice {
        QString path;
        int32_t fileType = 0;
    };
    std::optional<ImageChoice> PromptForImage(bool newFile, const QString& folder = {});
    // A port change once the fields hold the new choice: the old port closed, the new one
    // opened, the commands disabled when that failed (with the box that says so).
    void ReopenPort(const QString& port, const QString& patchFile);

    UserDialogs& dialogs_;
    settings::SettingsStore& store_;
    DialogUnits units_;
    DataExchange ddx_;
    LibraryBinding binding_;

private:
    // The port list's names for a start with the stored port.
    void OfferPorts(const QString& stored);
    void LoadConnection();

    Connection connection_;
    QStringList connectionProblems_;
    QPointer<ConnectionDialog> connectionDialog_;

    QString portForThisRun_;
    PortChoice portChoice_;
    CommandGuard guard_;
    std::unique_ptr<PortSession> session_;
    std::vector<QWidget*> commands_;
    QComboBox* portList_ = nullptr;
    int fixedPorts_ = 0;
    bool ended_ = false;
    qsizetype toldProblems_ = 0;
};

// Caption text as a screen reader reads it: no "&" marks, no trailing blanks.
QString AccessibleCaption(const QString& caption);

}  // namespace vantor::frame
