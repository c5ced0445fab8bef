// Marlquin's About box: picture, version line, two contact lines, OK.
#pragma once

#include "frame/about_box.h"

namespace vantor {

class CMarlquinAboutDlg final : public frame::AboutBox {
    Q_OBJECT
public:
    explicit CMarlquinAboutDlg(QWidget* parent);
};

}  // namespace vantor
