#include "frame/device_lines.h"

#include <QFileInfo>

#include "vantor.h"

namespace vantor::frame {

QString AdapterLine(uint16_t version, uint32_t serialNumber)
{
    return QString::asprintf("Adapter v%02d.%02d, serial %06ld", version >> 8, version & 0xFF,
                             static_cast<long>(serialNumber));
}

QString TargetLineFromLibrary()
{
    uint8_t major = 0;
    uint8_t minor = 0;
    GetBootloaderVersion_VANTOR(&major, &minor);
    const char* processor = GetProcessorType_VANTOR();
    return QString::asprintf("Target %s, v %X.%X", processor != nullptr ? processor : "", major, minor);
}

QString DefaultPatchFile()
{
    return QStringLiteral("Patch.txt");
}

bool IsAbsentDefaultPatch(const QString& patchFile)
{
    return patchFile == DefaultPatchFile() && !QFileInfo::exists(patchFile);
}

}  // namespace vantor::frame
