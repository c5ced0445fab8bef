#include "frame/user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>

#include "frame/port_failure.h"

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

BoxAnswer CloseAnswer(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::OkCancel: return BoxAnswer::Cancel;
    case BoxButtons::YesNo: return BoxAnswer::No;
    case BoxButtons::Ok: break;
    }
    return BoxAnswer::Ok;
}

BoxAnswer QtUserDialogs::MessageBox(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon,
                                    BoxButtons buttons)
{
    if (ending_) {
        // Nobody is left to read it; stderr keeps it for the service manager's journal.
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return CloseAnswer(buttons);
    }
    QMessageBox box(ToQtIcon(icon), caption, text, ToQtButtons(buttons), owner);
    if (buttons == BoxButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    const int answer = box.exec();
    return ending_ ? CloseAnswer(buttons) : FromQtButton(answer);
}

void QtUserDialogs::EndAll(QWidget* main)
{
    ending_ = true;
    // Innermost first: each close returns control to the box below it only after this loop.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == main)
            break;
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
}

FileChoice QtUserDialogs::OpenFile(QWidget* owner, const QString& filters, const QString& folder)
{
    if (ending_)
        return {};
    QString selected;
    const QString path = QFileDialog::getOpenFileName(owner, QString(), folder, filters, &selected);
    return Chosen(path, filters, selected);
}

FileChoice QtUserDialogs::SaveFile(QWidget* owner, const QString& filters, const QString& folder)
{
    if (ending_)
        return {};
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
    // Every box of a failed call passes here: the library's bare "WritePort failed, 00000005"
    // gets the words that say what happened to the device.
    dialogs.MessageBox(owner, ProgramName(), QString::fromStdString(ExplainedFailure(text.toStdString())),
                       BoxIcon::Exclamation, BoxButtons::Ok);
}

}  // namespace vantor::frame
