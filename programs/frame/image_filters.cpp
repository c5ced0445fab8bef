#include "frame/image_filters.h"

#include <QStringList>

#include <string>

#include "image_check/image_check.h"
#include "vantor_additions.h"

namespace vantor::frame {

namespace {

// Each filter with the library type it stands for, in the dialog's order.
struct Filter {
    const char* text;
    int32_t fileType;
};

constexpr Filter OpenFilters[] = {
    {"TI Text Files (*.txt)", VantorFileTiTxt},
    {"Intel Hex Files (*.hex)", VantorFileIntelHex},
    {"Motorola S-Record Files (*.s19 *.s28 *.s37 *.srec *.mot)", VantorFileSRecord},
    // TI's compilers name their linked files .out, ELF and COFF alike; the ELF reader tells COFF.
    {"ELF Files (*.elf *.out)", VantorFileElf},
    {"All Images (*.txt *.hex *.ihex *.a43 *.s19 *.s28 *.s37 *.srec *.mot *.elf *.out)", 0},
};

QString Join(int count)
{
    QStringList filters;
    for (int i = 0; i < count; ++i)
        filters << QString::fromLatin1(OpenFilters[i].text);
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

QString OpenImageFilters()
{
    return Join(static_cast<int>(std::size(OpenFilters)));
}

QString SaveImageFilters()
{
    return Join(2);
}

int32_t FileTypeOfFilter(int filterIndex)
{
    if (filterIndex < 1 || filterIndex > static_cast<int>(std::size(OpenFilters)))
        return 0;
    return OpenFilters[filterIndex - 1].fileType;
}

QString FileTypeOfContent(const QString& path, int32_t& fileType)
{
    fileType = 0;
    const std::string name = path.toLocal8Bit().toStdString();
    const std::string shown = "image file " + imagecheck::DisplayName(name) + ": ";
    std::string bytes;
    if (std::string error = imagecheck::ReadWholeFile(name, bytes); !error.empty())
        return QString::fromStdString(shown + error);
    imagecheck::ImageFormat format = imagecheck::ImageFormat::TiTxt;
    if (std::string error = imagecheck::ChooseFormat(bytes, name, format); !error.empty()) {
        // The same choice as vantor's, whose advice names its command-line option; here the
        // dialog's list of file types is the way to name the format.
        if (const size_t advice = error.find(": name "); advice != std::string::npos)
            error.replace(advice, std::string::npos, ": choose its format in the file dialog's list of file types");
        return QString::fromStdString(shown + error);
    }
    switch (format) {
    case imagecheck::ImageFormat::TiTxt: fileType = VantorFileTiTxt; break;
    case imagecheck::ImageFormat::IntelHex: fileType = VantorFileIntelHex; break;
    case imagecheck::ImageFormat::SRecord: fileType = VantorFileSRecord; break;
    case imagecheck::ImageFormat::Elf: fileType = VantorFileElf; break;
    case imagecheck::ImageFormat::Binary: break;  // never chosen: a raw binary needs a base address
    }
    return fileType != 0 ? QString() : QString::fromStdString(shown + imagecheck::CannotTellText);
}

}  // namespace vantor::frame
