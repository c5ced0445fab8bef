#include "image_check/image_check.h"

#include "image_check/image_parser.h"
#include "vantor.h"

namespace vantor::imagecheck {

std::string ReadImageFile(const std::string& path, int fileType, const CheckOptions& options, CheckedImage& image)
{
    const std::string name = "image file " + DisplayName(path, options.dash) + ": ";
    // The library refuses any other type; guessing one here would check a file it will not read.
    if (fileType != VantorFileTiTxt && fileType != VantorFileIntelHex)
        return name + "unknown file type " + std::to_string(fileType) + " (1 is TI-TXT, 2 Intel HEX)";
    image.warnings.clear();
    if (std::string error = ReadWholeFile(path, image.text, options.dash); !error.empty())
        return name + error;
    const ImageParse parse =
        ParseImageText(image.text, fileType, options.allowTruncated, image.memory, options.addressLimit);
    if (!parse.ok())
        return name + parse.error;
    image.startAddress = parse.startAddress;
    for (const auto& warning : parse.warnings)
        image.warnings.push_back(name + warning);
    return {};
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
