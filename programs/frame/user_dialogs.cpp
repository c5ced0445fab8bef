#include "user_dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace vantor::frame {

namespace {

QMessageBox::Icon ToQtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Exclamation: return QMessageBox::Warning;
    case BoxIcon::Critical: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

BoxAnswer FromQtButton(int button)
{
    switch (button) {
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    default: return BoxAnswer::Ok;
    }
}

// The 1-based index of the selected filter in a ";;"-separated list, 1 when it cannot be found.
int FilterIndex(const QString& filters, const QString& selected)
{
    const QStringList list = filters.split(QStringLiteral(";;"));
    const auto index = list.indexOf(selected);
    return index < 0 ? 1 : static_cast<int>(index) + 1;
}

FileChoice Chosen(const QString& path, const QString& filters, const QString& selected)
{
    FileChoice choice;
    choice.chosen = !path.isEmpty();
    choice.path = path;
    choice.filterIndex = choice.chosen ? FilterIndex(filters, selected) : 0;
    return choice;
}

}  // namespace

BoxAnswer QtUserDialogs::MessageBox(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon,
                                    BoxButtons buttons)
{
    QMessageBox box(ToQtIcon(icon), caption, text, ToQtButtons(buttons), owner);
    return FromQtButton(box.exec());
}

FileChoice QtUserDialogs::OpenFile(QWidget* owner, const QString& filters, const QString& folder)
{
    QString selected;
    const QString path = QFileDialog::getOpenFileName(owner, QString(), folder, filters, &selected);
    return Chosen(path, filters, selected);
}

FileChoice QtUserDialogs::SaveFile(QWidget* owner, const QString& filters, const QString& folder)
{
    QString selected;
    const QString path =
        QFileDialog::getSaveFileName(owner, QString(), folder, filters, &selected, QFileDialog::DontConfirmOverwrite);
    return Chosen(path, filters, selected);
}

QString ProgramName()
{
    return QCoreApplication::applicationName();
}

void ShowProblem(UserDialogs& dialogs, QWidget* owner, const QString& text)
{
    dialogs.MessageBox(owner, ProgramName(), text, BoxIcon::Exclamation, BoxButtons::Ok);
}

}  // namespace vantor::frame
