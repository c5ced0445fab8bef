#include "image/image_loader.h"

#include "image/intel_hex_file.h"
#include "image/text_hex_file.h"
#include "image/whole_image_file.h"
#include "platform/format.h"
#include "vantor_additions.h"

namespace vantor {

std::unique_ptr<CHexImageFile> OpenImageFile(const std::string& path, int32_t fileType, int32_t reportFlag,
                                             int32_t readFlag, std::string& errorText, const ImageAnnouncer& announce)
{
    std::unique_ptr<CHexImageFile> image;
    switch (fileType) {
    case VantorFileTiTxt: image = std::make_unique<CTextHexFile>(); break;
    case VantorFileIntelHex: image = std::make_unique<CIntelHexFile>(); break;
    case VantorFileSRecord: image = std::make_unique<CSRecordFile>(); break;
    case VantorFileElf:
        // Refused before the target is read, not after: a read of minutes must not end unsaved.
        if (readFlag != 1) {
            errorText = Format("ELF files are only read: %s cannot be written; choose TI-TXT, Intel HEX or S-record",
                               path.c_str());
            return nullptr;
        }
        image = std::make_unique<CElfImageFile>();
        break;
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
