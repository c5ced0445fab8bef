#include "about_dialog.h"

#include <QLabel>
#include <QIcon>
#include <QPushButton>

#include "dialog_units.h"
#include "marlquin_dialog.h"
#include "marlquin_texts.h"

namespace vantor {

namespace {

QLabel* CentredLine(QWidget* parent, const frame::DialogUnits& units, const QString& text, int y)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    units.Place(label, 7, y, 155, 8);
    return label;
}

}  // namespace

CMarlquinAboutDlg::CMarlquinAboutDlg(QWidget* parent) : QDialog(parent)
{
    setFont(frame::DialogFont());
    const frame::DialogUnits units(font());
    setWindowTitle(QStringLiteral("About Marlquin"));
    setFixedSize(units.ToPixels(169, 100));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("id131"));
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setAlignment(Qt::AlignCenter);
    QIcon banner;
    banner.addFile(QStringLiteral(":/icons/marlquin-about.png"), QSize(310, 56));
    banner.addFile(QStringLiteral(":/icons/marlquin-about@2x.png"), QSize(620, 112));
    picture->setPixmap(banner.pixmap(QSize(310, 56), picture->devicePixelRatioF()));
    picture->setAccessibleName(QStringLiteral("Marlquin"));
    units.Place(picture, 7, 7, 155, 28);

    CentredLine(this, units, QStringLiteral("Marlquin Version %1").arg(QLatin1String(MarlquinVersion)), 41);
    CentredLine(this, units, QString::fromUtf8(AboutContactLines[0]), 52);
    CentredLine(this, units, QString::fromUtf8(AboutContactLines[1]), 63);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    units.Place(ok, 60, 79, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vantor
