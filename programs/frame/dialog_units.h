// Dialog rectangles are given in dialog units: a quarter of the dialog font's average character
// width across, an eighth of its line height down. Converting through the font keeps the layout's
// proportions whatever font size the desktop gives.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace vantor::frame {

// The dialog font: the desktop's sans-serif UI font at 8 pt.
QFont DialogFont();

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }
    QRect ToPixels(int x, int y, int width, int height) const;
    QSize ToPixels(int width, int height) const;
    // Puts widget at the rectangle given in dialog units.
    void Place(QWidget* widget, int x, int y, int width, int height) const;

private:
    int baseX_;
    int baseY_;
};

}  // namespace vantor::frame
