#include "image/image_loader.h"

#include "image/intel_hex_file.h"
#include "image/text_hex_file.h"
#include "platform/format.h"
#include "vantor.h"

namespace vantor {

std::unique_ptr<CHexImageFile> OpenImageFile(const std::string& path, int32_t fileType, int32_t reportFlag,
                                             int32_t readFlag, std::string& errorText, const ImageAnnouncer& announce)
{
    std::unique_ptr<CHexImageFile> image;
    switch (fileType) {
    case VantorFileTiTxt: image = std::make_unique<CTextHexFile>(); break;
    case VantorFileIntelHex: image = std::make_unique<CIntelHexFile>(); break;
    default: errorText = Format("Unrecognized file type %d", fileType); return nullptr;
    }
    if (image->Open(path, readFlag) == 0) {
        errorText = image->ErrorText();
        return nullptr;
    }
    if (reportFlag == 1 && announce)
        announce(Format("\nRead %04X bytes from %s", image->GetByteCount(), path.c_str()));
    return image;
}

}  // namespace vantor
