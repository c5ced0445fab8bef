// Shows a dialog's fields in its controls and takes the controls' values back into the fields,
// binding by binding in the order they were made. Taking checks each value as it goes and stops
// at the first that fails: the user gets the standard message, the focus goes to that control with
// its text selected, and the fields after it keep their values.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace vantor::frame {

class UserDialogs;

// The standard validation texts, filled in.
QString EnterIntegerText();
QString EnterIntegerBetweenText(int low, int high);
QString EnterNoMoreCharactersText(int limit);

// "12", " -7 ", "+3" are whole numbers; "", "1.5", "12a", a value beyond int are not.
bool ParseWholeNumber(const QString& text, int& value);

class DataExchange {
public:
    DataExchange(UserDialogs& dialogs, QWidget* owner);

    // A drop-down list: showing selects the first item that begins with the field's text (case
    // ignored), or nothing; taking gives the selected item's text, or "" with nothing selected.
    void BindList(QComboBox* list, QString* field);
    // An edit; maxCharacters > 0 limits typing and refuses a longer text when taken.
    void BindText(QLineEdit* edit, QString* field, int maxCharacters = 0);
    // The same with a limit that may change between shows (read at each show and take).
    void BindText(QLineEdit* edit, QString* field, const int* maxCharacters);
    // A static text: shown only, taken back as it stands.
    void BindText(QLabel* label, QString* field);
    // An edit holding a whole number from low to high.
    void BindNumber(QLineEdit* edit, int* field, int low, int high);
    // A check box: ticked 1, else 0.
    void BindCheck(QCheckBox* box, int* field);

    void Show();
    // True when every value was taken.
    bool Take();

private:
    struct Binding {
        std::function<void()> show;
        // Returns the message to show, empty on success.
        std::function<QString()> take;
        QWidget* control;
    };
    void Fail(QWidget* control, const QString& message);

    UserDialogs& dialogs_;
    QWidget* owner_;
    std::vector<Binding> bindings_;
    // The fixed limits of BindText, where the bindings find them.
    std::vector<std::shared_ptr<int>> limits_;
};

}  // namespace vantor::frame
