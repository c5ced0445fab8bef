// The main window every dialog program is built on: a fixed-size dialog laid out in dialog
// units, that Enter and Esc cannot close, with an About entry (F1 and the context menu), the
// library bound to it, its command controls enabled and disabled together, and a close request
// that never pulls the window from under a running library call.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command_guard.h"
#include "data_exchange.h"
#include "dialog_units.h"
#include "edit_style.h"
#include "library_binding.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantor::frame {

class UserDialogs;

// The text of the library's last failure, as it fills a 1024-byte buffer.
std::string LastErrorText();

class ProgramDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgramDialog(UserDialogs& dialogs);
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

protected:
    // The library's notification, on this thread, while a library call runs.
    virtual void OnLibraryNotify(int32_t kind, const void* record) = 0;
    // The window's shut-down steps (settings, port, log); run once, when the dialog ends.
    virtual void OnDestroy() {}
    // A close request: true to end the dialog.
    virtual bool CanClose() { return true; }
    // Runs after EnableCommands has enabled or disabled the command controls.
    virtual void OnCommandsEnabled(int /*enable*/) {}
    // A port chosen in list: change runs now, or, while a library call runs, once it has returned,
    // with the newest choice selected again (the call's own closing steps may show the old one).
    void OnPortSelected(QComboBox* list, const std::function<void()>& change);

    void closeEvent(QCloseEvent* event) override;

    // Layout helpers: every control at its rectangle in dialog units, objectName "id<id>" when it
    // has one, accessible name from its caption or the given text.
    void SetDialogSize(int width, int height);
    QLabel* MakeLabel(int id, const QString& text, int x, int y, int width, int height);
    QPushButton* MakeButton(int id, const QString& text, int x, int y, int width, int height);
    QLineEdit* MakeEdit(int id, const QString& accessibleName, EditStyle style, int x, int y, int width, int height);
    QPlainTextEdit* MakeLogView(int id, int x, int y, int width, int height);
    QComboBox* MakeList(int id, const QString& label, int x, int y, int width, int height);
    QCheckBox* MakeCheck(int id, const QString& text, int x, int y, int width, int height);
    // The hidden OK (default) and Cancel buttons that receive Enter and Esc.
    void MakeHiddenOkCancel(int okX, int okY, int cancelX, int cancelY);
    // "&About <Program>..." on F1 and in the dialog's context menu.
    void AddAboutEntry(const QString& text, std::function<void()> show);
    void SetCommandControls(std::vector<QWidget*> controls) { commands_ = std::move(controls); }

    // The file dialog for an image: newFile allows a name that does not exist yet. Nothing when
    // cancelled; a file type of 0 when the selected filter names none.
    struct ImageChoice {
        QString path;
        int32_t fileType = 0;
    };
    std::optional<ImageChoice> PromptForImage(bool newFile, const QString& folder = {});
    // After a port change whose open failed, the box that says the port must be chosen again.
    void ShowPortChangeFailure();

    UserDialogs& dialogs_;
    DialogUnits units_;
    DataExchange ddx_;
    LibraryBinding binding_;

private:
    CommandGuard guard_;
    std::vector<QWidget*> commands_;
    bool ended_ = false;
};

// Caption text as a screen reader reads it: no "&" marks, no trailing blanks.
QString AccessibleCaption(const QString& caption);

}  // namespace vantor::frame
