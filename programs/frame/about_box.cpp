#include "frame/about_box.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "frame/dialog_units.h"

namespace vantor::frame {

namespace {

QLabel* Line(QWidget* parent, const DialogUnits& units, const QString& text, Qt::Alignment alignment, QRect at)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment | Qt::AlignTop);
    units.Place(label, at.x(), at.y(), at.width(), at.height());
    return label;
}

void AddOk(QDialog* box, const DialogUnits& units, int x, int y)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), box);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    units.Place(ok, x, y, 50, 14);
    QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);
}

}  // namespace

AboutBox::AboutBox(QWidget* parent, const QString& caption, const QString& picture, const QString& versionLine,
                   const QString& firstLine, const QString& secondLine)
    : QDialog(parent)
{
    setFont(DialogFont());
    const DialogUnits units(font());
    setWindowTitle(caption);
    setFixedSize(units.ToPixels(169, 100));

    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("id131"));
    banner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    banner->setAlignment(Qt::AlignCenter);
    QIcon pixmaps;
    pixmaps.addFile(picture + QStringLiteral(".png"), QSize(310, 56));
    pixmaps.addFile(picture + QStringLiteral("@2x.png"), QSize(620, 112));
    banner->setPixmap(pixmaps.pixmap(QSize(310, 56), banner->devicePixelRatioF()));
    units.Place(banner, 7, 7, 155, 28);

    Line(this, units, versionLine, Qt::AlignHCenter, {7, 41, 155, 8});
    Line(this, units, firstLine, Qt::AlignHCenter, {7, 52, 155, 8});
    Line(this, units, secondLine, Qt::AlignHCenter, {7, 63, 155, 8});
    AddOk(this, units, 60, 79);
}

AboutBox::AboutBox(QWidget* parent, const QString& caption, const QString& icon, const QString& versionLine,
                   const QString& line)
    : QDialog(parent)
{
    setFont(DialogFont());
    const DialogUnits units(font());
    setWindowTitle(caption);
    setFixedSize(units.ToPixels(235, 55));

    auto* picture = new QLabel(this);
    picture->setPixmap(QIcon(icon).pixmap(QSize(32, 32), picture->devicePixelRatioF()));
    picture->move(units.ToPixels(11, 17, 0, 0).topLeft());
    picture->resize(32, 32);

    Line(this, units, versionLine, Qt::AlignLeft, {40, 10, 119, 8});
    Line(this, units, line, Qt::AlignLeft, {40, 25, 119, 8});
    AddOk(this, units, 178, 7);
}

}  // namespace vantor::frame
