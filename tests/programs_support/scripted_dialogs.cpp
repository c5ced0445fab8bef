#include "programs_support/scripted_dialogs.h"

namespace vantor::test {

frame::BoxAnswer ScriptedDialogs::MessageBox(QWidget* /*owner*/, const QString& caption, const QString& text,
                                             frame::BoxIcon icon, frame::BoxButtons buttons)
{
    boxes << QStringList{caption, text, IconName(icon), ButtonsName(buttons)}.join(QLatin1Char('|'));
    if (ended)
        return frame::CloseAnswer(buttons);
    if (whileShown)
        whileShown(text);
    // A box the program's end closed while it was shown gives the close button's answer.
    if (ended)
        return frame::CloseAnswer(buttons);
    return boxAnswers.isEmpty() ? frame::BoxAnswer::Ok : boxAnswers.takeFirst();
}

void ScriptedDialogs::EndAll(QWidget* /*main*/)
{
    ended = true;
}

frame::FileChoice ScriptedDialogs::OpenFile(QWidget* /*owner*/, const QString& filters, const QString& folder)
{
    fileDialogs << QStringLiteral("open|%1|%2").arg(filters, folder);
    return ended ? frame::FileChoice{} : NextFile();
}

frame::FileChoice ScriptedDialogs::SaveFile(QWidget* /*owner*/, const QString& filters, const QString& folder)
{
    fileDialogs << QStringLiteral("save|%1|%2").arg(filters, folder);
    return ended ? frame::FileChoice{} : NextFile();
}

frame::FileChoice ScriptedDialogs::NextFile()
{
    return fileAnswers.isEmpty() ? frame::FileChoice{} : fileAnswers.takeFirst();
}

QString ScriptedDialogs::IconName(frame::BoxIcon icon)
{
    switch (icon) {
    case frame::BoxIcon::Exclamation: return QStringLiteral("Exclamation");
    case frame::BoxIcon::Critical: return QStringLiteral("Critical");
    case frame::BoxIcon::Question: return QStringLiteral("Question");
    case frame::BoxIcon::Information: return QStringLiteral("Information");
    case frame::BoxIcon::None: break;
    }
    return QStringLiteral("None");
}

QString ScriptedDialogs::ButtonsName(frame::BoxButtons buttons)
{
    switch (buttons) {
    case frame::BoxButtons::OkCancel: return QStringLiteral("OkCancel");
    case frame::BoxButtons::YesNo: return QStringLiteral("YesNo");
    case frame::BoxButtons::Ok: break;
    }
    return QStringLiteral("Ok");
}

}  // namespace vantor::test
