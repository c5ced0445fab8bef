// The one seam through which the programs ask the user anything: message boxes and the file
// dialogs. The Qt implementation shows real dialogs; tests put a scripted one in its place and
// read what would have been shown.
#pragma once

#include <QString>

class QWidget;

namespace vantor::frame {

enum class BoxIcon { None, Exclamation, Critical, Question, Information };
enum class BoxButtons { Ok, OkCancel, YesNo };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// What a box's close button gives: Cancel or No where the box has one, else OK.
BoxAnswer CloseAnswer(BoxButtons buttons);

// What a file dialog gave: nothing when cancelled, else the path and the 1-based index of the
// filter that was selected (the programs take the image file type from it, never from the name).
struct FileChoice {
    bool chosen = false;
    QString path;
    int filterIndex = 0;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A modal box. owner may be null (a box of its own on the task bar).
    virtual BoxAnswer MessageBox(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon,
                                 BoxButtons buttons) = 0;
    // filters in Qt's form, "TI Text Files (*.txt);;Intel Hex Files (*.hex)"; folder may be empty.
    virtual FileChoice OpenFile(QWidget* owner, const QString& filters, const QString& folder) = 0;
    // Asks for a file to create; the implementation does not ask about overwriting, the caller does.
    virtual FileChoice SaveFile(QWidget* owner, const QString& filters, const QString& folder) = 0;
    // The program is ending: boxes and file dialogs open now close as their close button would
    // (a box gives its escape answer, a file dialog is cancelled), and later ones are answered
    // so at once without being shown. main: the program's own window, which stays.
    virtual void EndAll(QWidget* main) = 0;
};

// Real dialogs.
class QtUserDialogs final : public UserDialogs {
public:
    BoxAnswer MessageBox(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon,
                         BoxButtons buttons) override;
    FileChoice OpenFile(QWidget* owner, const QString& filters, const QString& folder) override;
    FileChoice SaveFile(QWidget* owner, const QString& filters, const QString& folder) override;
    void EndAll(QWidget* main) override;

private:
    bool ending_ = false;
};

// The program's name as its message boxes show it in the caption: the base name of its executable.
QString ProgramName();

// The box every program uses for a failed call: OK button, exclamation icon, the program's name.
void ShowProblem(UserDialogs& dialogs, QWidget* owner, const QString& text);

}  // namespace vantor::frame
