#include "marlquin/about_dialog.h"

#include "marlquin/marlquin_texts.h"

namespace vantor {

CMarlquinAboutDlg::CMarlquinAboutDlg(QWidget* parent)
    : AboutBox(parent, QStringLiteral("About Marlquin"), QStringLiteral(":/icons/marlquin-about"),
               QStringLiteral("Marlquin Version %1").arg(QLatin1String(MarlquinVersion)),
               QString::fromUtf8(MarlquinAboutLine1), QString::fromUtf8(MarlquinAboutLine2))
{
}

}  // namespace vantor
