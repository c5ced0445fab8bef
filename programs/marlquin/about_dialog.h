// Marlquin's About box: picture, version line, two contact lines, OK.
#pragma once

#include <QDialog>

namespace vantor {

class CMarlquinAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CMarlquinAboutDlg(QWidget* parent);
};

}  // namespace vantor
