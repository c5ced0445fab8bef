#include "image_check/image_check.h"

#include "image_check/binary_reader.h"
#include "image_check/elf_reader.h"
#include "image_check/image_parser.h"
#include "image_check/srecord_parser.h"
#include "vantor_additions.h"

namespace vantor::imagecheck {

namespace {

ImageParse Refusal(std::string text)
{
    ImageParse parse;
    parse.error = std::move(text);
    return parse;
}

}  // namespace

ImageParse ParseImage(std::string_view text, ImageFormat format, const CheckOptions& options, MemoryImage& memory)
{
    switch (format) {
    case ImageFormat::TiTxt:
        return ParseImageText(text, VantorFileTiTxt, options.allowTruncated, memory, options.addressLimit);
    case ImageFormat::IntelHex:
        return ParseImageText(text, VantorFileIntelHex, options.allowTruncated, memory, options.addressLimit);
    case ImageFormat::Binary:
        if (!options.binaryBase)
            return Refusal("a raw binary is read only from a base address given with it");
        return ParseBinaryImage(text, *options.binaryBase, memory, options.addressLimit);
    case ImageFormat::SRecord: return ParseSRecordText(text, options.allowTruncated, memory, options.addressLimit);
    case ImageFormat::Elf: return ParseElfImage(text, memory, options.addressLimit);
    }
    return Refusal("unknown image format");
}

std::string ReadImage(const std::string& path, std::optional<ImageFormat> format, const CheckOptions& options,
                      CheckedImage& image)
{
    const std::string name = "image file " + DisplayName(path, options.dash) + ": ";
    image.warnings.clear();
    if (std::string error = ReadWholeFile(path, image.text, options.dash); !error.empty())
        return name + error;
    if (!format) {
        ImageFormat chosen = ImageFormat::TiTxt;
        if (std::string error = ChooseFormat(image.text, path, chosen); !error.empty()) {
            image.formatUntold = error.starts_with(CannotTellText);
            return name + error;
        }
        format = chosen;
    }
    image.format = *format;
    const ImageParse parse = ParseImage(image.text, *format, options, image.memory);
    if (!parse.ok())
        return name + parse.error;
    image.startAddress = parse.startAddress;
    for (const auto& warning : parse.warnings)
        image.warnings.push_back(name + warning);
    return {};
}

std::optional<ImageFormat> FormatOfFileType(int fileType)
{
    switch (fileType) {
    case VantorFileTiTxt: return ImageFormat::TiTxt;
    case VantorFileIntelHex: return ImageFormat::IntelHex;
    case VantorFileSRecord: return ImageFormat::SRecord;
    case VantorFileElf: return ImageFormat::Elf;
    default: return std::nullopt;
    }
}

std::string ReadImageFile(const std::string& path, int fileType, const CheckOptions& options, CheckedImage& image)
{
    // The library refuses any other type; guessing one here would check a file it will not read.
    const std::optional<ImageFormat> format = FormatOfFileType(fileType);
    if (!format)
        return "image file " + DisplayName(path, options.dash) + ": unknown file type " + std::to_string(fileType) +
               " (1 is TI-TXT, 2 Intel HEX, " + std::to_string(VantorFileSRecord) + " S-record, " +
               std::to_string(VantorFileElf) + " ELF)";
    return ReadImage(path, format, options, image);
}

std::string CheckImageFile(const std::string& path, int fileType, std::vector<std::string>& warnings)
{
    CheckedImage image;
    std::string error = ReadImageFile(path, fileType, CheckOptions{}, image);
    warnings = std::move(image.warnings);
    return error;
}

std::string CheckImageFile(const std::string& path, int fileType)
{
    std::vector<std::string> warnings;
    return CheckImageFile(path, fileType, warnings);
}

}  // namespace vantor::imagecheck
