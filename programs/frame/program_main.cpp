#include "frame/program_main.h"

namespace vantor::frame {

QIcon ProgramIcon(const QString& name)
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name), QSize(size, size));
    return icon;
}

}  // namespace vantor::frame
