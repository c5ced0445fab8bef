// What a classic edit control's styles do to typing: upper-case letters, digits only, and a limit
// on the length that stops typing but leaves a longer text set by the program alone.
#pragma once

#include <QValidator>

class QLineEdit;

namespace vantor::frame {

struct EditStyle {
    bool upperCase = false;
    bool digitsOnly = false;
};

class EditStyleValidator final : public QValidator {
    Q_OBJECT
public:
    EditStyleValidator(EditStyle style, QObject* parent);

    State validate(QString& input, int& position) const override;
    // 0: no limit.
    void SetLimit(int characters) { limit_ = characters; }

private:
    EditStyle style_;
    int limit_ = 0;
};

// Gives edit the style; its validator is then an EditStyleValidator.
void ApplyEditStyle(QLineEdit* edit, EditStyle style);
// Limits typing into edit to characters (0: no limit), like a text limit on a classic edit.
void LimitText(QLineEdit* edit, int characters);

}  // namespace vantor::frame
