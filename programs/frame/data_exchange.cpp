#include "frame/data_exchange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "frame/edit_style.h"
#include "frame/user_dialogs.h"

namespace vantor::frame {

QString EnterIntegerText()
{
    return QStringLiteral("Please enter an integer.");
}

QString EnterIntegerBetweenText(int low, int high)
{
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(low).arg(high);
}

QString EnterNoMoreCharactersText(int limit)
{
    return QStringLiteral("Please enter no more than %1 characters.").arg(limit);
}

bool ParseWholeNumber(const QString& text, int& value)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const int parsed = trimmed.toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

DataExchange::DataExchange(UserDialogs& dialogs, QWidget* owner) : dialogs_(dialogs), owner_(owner) {}

void DataExchange::BindList(QComboBox* list, QString* field)
{
    auto show = [list, field] {
        int found = -1;
        for (int i = 0; i < list->count() && found < 0; ++i)
            if (list->itemText(i).startsWith(*field, Qt::CaseInsensitive))
                found = i;
        list->setCurrentIndex(found);
    };
    auto take = [list, field] {
        *field = list->currentIndex() < 0 ? QString() : list->currentText();
        return QString();
    };
    bindings_.push_back({show, take, list});
}

void DataExchange::BindText(QLineEdit* edit, QString* field, int maxCharacters)
{
    auto limit = std::make_shared<int>(maxCharacters);
    limits_.push_back(limit);
    BindText(edit, field, limit.get());
}

void DataExchange::BindText(QLineEdit* edit, QString* field, const int* maxCharacters)
{
    auto show = [edit, field, maxCharacters] {
        edit->setText(*field);
        if (*maxCharacters > 0)
            LimitText(edit, *maxCharacters);
    };
    auto take = [edit, field, maxCharacters] {
        *field = edit->text();
        if (*maxCharacters > 0 && field->size() > *maxCharacters)
            return EnterNoMoreCharactersText(*maxCharacters);
        return QString();
    };
    bindings_.push_back({show, take, edit});
}

void DataExchange::BindText(QLabel* label, QString* field)
{
    auto show = [label, field] { label->setText(*field); };
    auto take = [label, field] {
        *field = label->text();
        return QString();
    };
    bindings_.push_back({show, take, label});
}

void DataExchange::BindNumber(QLineEdit* edit, int* field, int low, int high)
{
    auto show = [edit, field] { edit->setText(QString::number(*field)); };
    auto take = [edit, field, low, high] {
        int value = 0;
        if (!ParseWholeNumber(edit->text(), value))
            return EnterIntegerText();
        *field = value;
        return value < low || value > high ? EnterIntegerBetweenText(low, high) : QString();
    };
    bindings_.push_back({show, take, edit});
}

void DataExchange::BindCheck(QCheckBox* box, int* field)
{
    auto show = [box, field] { box->setChecked(*field != 0); };
    auto take = [box, field] {
        *field = box->isChecked() ? 1 : 0;
        return QString();
    };
    bindings_.push_back({show, take, box});
}

void DataExchange::Show()
{
    for (const auto& binding : bindings_)
        binding.show();
}

bool DataExchange::Take()
{
    for (const auto& binding : bindings_) {
        const QString message = binding.take();
        if (!message.isEmpty()) {
            Fail(binding.control, message);
            return false;
        }
    }
    return true;
}

void DataExchange::Fail(QWidget* control, const QString& message)
{
    ShowProblem(dialogs_, owner_, message);
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

}  // namespace vantor::frame
