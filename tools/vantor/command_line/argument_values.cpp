#include "command_line/argument_values.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "vantor.h"

namespace vantor::cli {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool ParseNumber(const std::string& text, int base, uint32_t& value)
{
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        digits = digits.substr(2);
        base = 16;
    }
    if (digits.empty() || digits.size() > 8)
        return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(digits.c_str(), &end, base);
    if (*end != '\0')
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

int ChooseFileType(const std::string& format, const std::string& path)
{
    const std::string f = Lower(format);
    if (f == "txt" || f == "ti-txt" || f == "titxt")
        return VantorFileTiTxt;
    if (f == "hex" || f == "ihex" || f == "intel-hex")
        return VantorFileIntelHex;
    if (!f.empty() && f != "auto")
        return 0;
    const auto dot = path.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : Lower(path.substr(dot + 1));
    if (extension == "txt")
        return VantorFileTiTxt;
    if (extension == "hex" || extension == "ihex" || extension == "ihx")
        return VantorFileIntelHex;
    return 0;
}

std::string ChooseImageFormat(const std::string& format, const std::optional<uint32_t>& base, const std::string& path,
                              std::optional<imagecheck::ImageFormat>& chosen)
{
    using imagecheck::ImageFormat;
    const std::string lower = Lower(format);
    chosen = lower.empty() || lower == "auto" ? std::nullopt : imagecheck::FormatNamed(lower);
    if (!lower.empty() && lower != "auto" && !chosen)
        return "cannot tell the format of " + path + ": --format takes txt, hex, srec, elf or bin";
    const bool binary = chosen == ImageFormat::Binary;
    if (binary && !base)
        return "--format bin needs --base ADDRESS: a raw binary does not say where it belongs";
    if (!binary && base)
        return "--base is for --format bin only: the other formats say where their bytes belong";
    // A .bin file is raw, and raw bytes are never guessed at.
    if (!chosen && imagecheck::FormatOfExtension(path) == ImageFormat::Binary)
        return "cannot tell the format of " + path + ": a raw binary needs --format bin --base ADDRESS";
    return {};
}

std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& text)
{
    std::string digits;
    std::vector<uint8_t> bytes;
    auto flush = [&]() -> bool {
        if (digits.empty())
            return true;
        if (digits.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
        digits.clear();
        return true;
    };
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        } else if (c == ' ' || c == ':' || c == ',' || c == '-' || c == '\t') {
            if (!flush())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!flush())
        return std::nullopt;
    return bytes;
}

std::optional<Password> ParsePassword(const std::string& text)
{
    const auto bytes = ParseHexBytes(text);
    if (!bytes || bytes->size() != 32)
        return std::nullopt;
    Password password;
    std::copy(bytes->begin(), bytes->end(), password.begin());
    return password;
}

}  // namespace vantor::cli
