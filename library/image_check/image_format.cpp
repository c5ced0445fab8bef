#include "image_check/image_format.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "image_check/elf_reader.h"

namespace vantor::imagecheck {

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Extension(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : Lower(name.substr(dot + 1));
}

std::optional<ImageFormat> FormatOfContent(Content content)
{
    switch (content) {
    case Content::TiTxt: return ImageFormat::TiTxt;
    case Content::IntelHex: return ImageFormat::IntelHex;
    case Content::SRecord: return ImageFormat::SRecord;
    case Content::Elf: return ImageFormat::Elf;
    case Content::TiCoff:
    case Content::Unknown: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string_view FormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::TiTxt: return "TI-TXT";
    case ImageFormat::IntelHex: return "Intel HEX";
    case ImageFormat::SRecord: return "S-record";
    case ImageFormat::Elf: return "ELF";
    case ImageFormat::Binary: return "raw binary";
    }
    return "?";
}

std::optional<ImageFormat> FormatNamed(std::string_view name)
{
    const std::string f = Lower(name);
    if (f == "txt" || f == "ti-txt" || f == "titxt")
        return ImageFormat::TiTxt;
    if (f == "hex" || f == "ihex" || f == "intel-hex")
        return ImageFormat::IntelHex;
    if (f == "srec" || f == "s19" || f == "s-record" || f == "mot")
        return ImageFormat::SRecord;
    if (f == "elf")
        return ImageFormat::Elf;
    if (f == "bin" || f == "binary")
        return ImageFormat::Binary;
    return std::nullopt;
}

std::optional<ImageFormat> FormatOfExtension(std::string_view path)
{
    const std::string extension = Extension(path);
    if (extension == "txt")
        return ImageFormat::TiTxt;
    // IAR writes Intel HEX as .a43.
    if (extension == "hex" || extension == "ihex" || extension == "ihx" || extension == "a43")
        return ImageFormat::IntelHex;
    if (extension == "s19" || extension == "s28" || extension == "s37" || extension == "srec" || extension == "mot")
        return ImageFormat::SRecord;
    if (extension == "elf" || extension == "axf")
        return ImageFormat::Elf;
    if (extension == "bin")
        return ImageFormat::Binary;
    return std::nullopt;
}

Content ContentOf(std::string_view bytes)
{
    if (bytes.starts_with("\x7F"
                          "ELF"))
        return Content::Elf;
    if (IsTiCoff(bytes))
        return Content::TiCoff;
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return Content::Unknown;
    const std::string_view text = bytes.substr(first);
    switch (text[0]) {
    case '@': return Content::TiTxt;
    case ':': return Content::IntelHex;
    case 'S':
    case 's':
        return text.size() > 1 && std::isdigit(static_cast<unsigned char>(text[1])) ? Content::SRecord
                                                                                    : Content::Unknown;
    default: return Content::Unknown;
    }
}

std::string ChooseFormat(std::string_view bytes, std::string_view path, ImageFormat& chosen)
{
    const Content content = ContentOf(bytes);
    if (content == Content::TiCoff)
        return "TI COFF, not supported: convert it with TI's hex tool";
    const std::optional<ImageFormat> byContent = FormatOfContent(content);
    const std::optional<ImageFormat> byName = FormatOfExtension(path);
    if (byContent && byName && *byContent != *byName)
        return "the content reads as " + std::string(FormatName(*byContent)) + " but the extension ." +
               Extension(path) + " stands for " + std::string(FormatName(*byName)) + ": name the format with --format";
    // A text file whose first line is damaged still goes to the reader its name stands for, which
    // says what is wrong with it.
    const std::optional<ImageFormat> format = byContent ? byContent : byName;
    if (!format || *format == ImageFormat::Binary)
        return std::string(CannotTellText) + ": name it with --format (txt, hex, srec, elf, or bin with --base)";
    chosen = *format;
    return {};
}

}  // namespace vantor::imagecheck
