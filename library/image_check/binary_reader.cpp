#include "image_check/binary_reader.h"

#include "image_check/display_text.h"

namespace vantor::imagecheck {

ImageParse ParseBinaryImage(std::string_view bytes, uint32_t base, MemoryImage& image, uint32_t addressLimit)
{
    ImageParse parse;
    if (bytes.empty()) {
        parse.error = "the file is empty: nothing to program";
        return parse;
    }
    const uint64_t end = uint64_t{base} + bytes.size();
    if (end > addressLimit) {
        const uint32_t first = base >= addressLimit ? base : addressLimit;
        parse.error = "data at " + Hex4(first) + " lies above " + Hex4(addressLimit - 1) +
                      ", beyond the bootloader's reach (the file's " + std::to_string(bytes.size()) + " bytes from " +
                      Hex4(base) + ")";
        return parse;
    }
    // The line of each byte is where a conflict would be told; a binary has one "line", the file.
    for (size_t i = 0; i < bytes.size(); ++i)
        image.Set(base + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]), 1);
    return parse;
}

}  // namespace vantor::imagecheck
