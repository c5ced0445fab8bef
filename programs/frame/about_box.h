// The programs' About boxes: a picture across the top with the version line and two lines below
// (Marlquin, Tessmoor), or the program's icon beside its version line and one more line
// (Drovelin). OK ends them.
#pragma once

#include <QDialog>
#include <QString>

namespace vantor::frame {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    // picture: resource path without ".png"; its "@2x" twin is used on dense screens.
    AboutBox(QWidget* parent, const QString& caption, const QString& picture, const QString& versionLine,
             const QString& firstLine, const QString& secondLine);
    // icon: resource path of the 32-pixel program icon.
    AboutBox(QWidget* parent, const QString& caption, const QString& icon, const QString& versionLine,
             const QString& line);
};

}  // namespace vantor::frame
