#include "images/image_input.h"

#include "production_record/image_digest.h"

namespace vantor::cli {

std::string DisplayName(const std::string& path)
{
    return imagecheck::DisplayName(path, imagecheck::Dash::StandardInput);
}

std::unique_ptr<LoadedImage> LoadImage(const std::string& path, const ImageReading& reading, std::string& error,
                                       bool& formatUntold)
{
    imagecheck::CheckedImage checked;
    imagecheck::CheckOptions options;
    options.allowTruncated = reading.allowTruncated;
    options.dash = imagecheck::Dash::StandardInput;
    options.binaryBase = reading.base;
    options.addressLimit = reading.addressLimit;
    error = imagecheck::ReadImage(path, reading.format, options, checked);
    formatUntold = checked.formatUntold;
    if (error.ends_with(imagecheck::CutShortText)) {
        // The way out that only this program's command line offers.
        error += " (--allow-truncated accepts it)";
    }
    if (!error.empty())
        return nullptr;
    for (std::string& warning : checked.warnings)
        if (warning.ends_with("; accepted as asked"))
            warning += " (--allow-truncated)";
    auto image = std::make_unique<LoadedImage>();
    image->path = path;
    image->format = checked.format;
    image->sha256 = Sha256(checked.text);
    image->memory = std::move(checked.memory);
    image->startAddress = checked.startAddress;
    image->warnings = std::move(checked.warnings);
    return image;
}

}  // namespace vantor::cli
