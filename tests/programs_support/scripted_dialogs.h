// A stand-in for the user-dialog seam: records every message box as "caption|text|icon|buttons"
// and every file dialog as "open|filters|folder" or "save|...", and answers from queues the test
// fills (OK and "cancelled" when they run dry).
#pragma once

#include <QList>
#include <QStringList>

#include <functional>

#include "frame/user_dialogs.h"

namespace vantor::test {

class ScriptedDialogs final : public frame::UserDialogs {
public:
    QStringList boxes;
    QStringList fileDialogs;
    QList<frame::BoxAnswer> boxAnswers;
    QList<frame::FileChoice> fileAnswers;
    // Runs while a box is "shown", as the user could act then (the event loop runs under a box).
    std::function<void(const QString& text)> whileShown;

    frame::BoxAnswer MessageBox(QWidget* owner, const QString& caption, const QString& text, frame::BoxIcon icon,
                                frame::BoxButtons buttons) override;
    frame::FileChoice OpenFile(QWidget* owner, const QString& filters, const QString& folder) override;
    frame::FileChoice SaveFile(QWidget* owner, const QString& filters, const QString& folder) override;
    // Records "ended"; from then on boxes are recorded and answered as their close button would,
    // and file dialogs as cancelled.
    void EndAll(QWidget* main) override;
    bool ended = false;

    static QString IconName(frame::BoxIcon icon);
    static QString ButtonsName(frame::BoxButtons buttons);

private:
    frame::FileChoice NextFile();
};

}  // namespace vantor::test
