// The serial-port list. Its closed box is narrow, and long names differ only at their ends
// (/dev/serial/by-id/usb-FTDI_..._A6005X1z-if00-port0): the box shows the name elided in the
// middle so that both ends stay readable, the whole name as a tooltip, and the dropped-down
// list as wide as its longest name. The dialog's size does not change.
#pragma once

#include <QComboBox>

namespace vantor::frame {

class PortListBox final : public QComboBox {
    Q_OBJECT
public:
    explicit PortListBox(QWidget* parent);

    // The text the closed box shows for the current name at its present width.
    QString ShownText() const;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;
};

}  // namespace vantor::frame
