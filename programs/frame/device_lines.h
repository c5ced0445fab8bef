// The lines every program forms from the library's answers, and the patch file convention they
// share.
#pragma once

#include <QString>

#include <cstdint>

namespace vantor::frame {

// "Adapter v%02d.%02d, serial %06ld" from the adapter's version word and serial number.
QString AdapterLine(uint16_t version, uint32_t serialNumber);

// "Target %s, v %X.%X" from the processor type and the bootstrap loader's version the library
// last read.
QString TargetLineFromLibrary();

// The PatchFile setting's default.
QString DefaultPatchFile();

// True when patchFile is the default name and no such file exists: normal, since few targets need
// a patch and none is installed; a target that needs it then fails with the library's own text.
bool IsAbsentDefaultPatch(const QString& patchFile);

}  // namespace vantor::frame
