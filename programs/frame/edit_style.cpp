#include "frame/edit_style.h"

#include <QLineEdit>

namespace vantor::frame {

EditStyleValidator::EditStyleValidator(EditStyle style, QObject* parent) : QValidator(parent), style_(style) {}

QValidator::State EditStyleValidator::validate(QString& input, int& /*position*/) const
{
    if (style_.digitsOnly)
        for (const QChar c : input)
            if (!c.isDigit())
                return Invalid;
    if (limit_ > 0 && input.size() > limit_)
        return Invalid;
    if (style_.upperCase)
        input = input.toUpper();
    return Acceptable;
}

void ApplyEditStyle(QLineEdit* edit, EditStyle style)
{
    edit->setValidator(new EditStyleValidator(style, edit));
}

void LimitText(QLineEdit* edit, int characters)
{
    auto* validator = edit->findChild<EditStyleValidator*>(QString(), Qt::FindDirectChildrenOnly);
    if (validator == nullptr) {
        validator = new EditStyleValidator({}, edit);
        edit->setValidator(validator);
    }
    validator->SetLimit(characters);
}

}  // namespace vantor::frame
