#include "image_check/source_lines.h"

#include <algorithm>
#include <cctype>

#include "image_check/display_text.h"

namespace vantor::imagecheck {

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<uint32_t> HexNumber(std::string_view digits, size_t maxDigits)
{
    if (digits.empty() || digits.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    }
    return value;
}

bool SourceLines::Next(std::string_view& line)
{
    if (done_ || position_ >= text_.size())
        return false;
    ++number_;
    const size_t start = position_;
    const size_t end = std::min(text_.find('\n', start), text_.size());
    std::string_view raw = text_.substr(start, end - start);
    position_ = end + 1;
    // Only CR LF ends a line: a CR at the end of the file, with no LF after it, stays part of
    // the last line for other readers, and a TI-TXT reader refuses that line when only
    // spaces stand before the CR.
    const bool lineFeed = end < text_.size();
    if (lineFeed && !raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    const size_t ctrlZ = raw.find(CtrlZ);
    if (ctrlZ != std::string_view::npos) {
        if (!OnlyEndMarksFrom(start + ctrlZ))
            return Fail("text after the end-of-file mark Ctrl-Z, where other tools stop reading");
        raw = raw.substr(0, ctrlZ);
        done_ = true;
    }
    for (const char& c : raw) {  // a reference: the test for the last byte compares addresses
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r' && !lineFeed && &c == &raw.back())
            return Fail("a carriage return without a line feed at the end of the file");
        if (c == '\r')
            return Fail("a carriage return without a line feed: other tools read such a file as one line");
        if ((byte < 0x20 && c != '\t') || byte >= 0x7F)
            return Fail("unexpected byte 0x" + Hex2(byte) + ", this does not look like a text file: \"" +
                        EscapeForTerminal(raw, 60) + "\"");
    }
    line = raw;
    return true;
}

bool SourceLines::OnlyEndMarksFrom(size_t from) const
{
    for (size_t i = from; i < text_.size(); ++i)
        if (text_[i] != CtrlZ && text_[i] != '\r' && text_[i] != '\n' && !IsBlank(text_[i]))
            return false;
    return true;
}
bool SourceLines::Fail(const std::string& text)
{
    error_ = "line " + std::to_string(number_) + ": " + text;
    done_ = true;
    return false;
}

std::string LineError(uint32_t number, const std::string& text, std::string_view line)
{
    return "line " + std::to_string(number) + ": " + text + ": \"" + EscapeForTerminal(line, 60) + "\"";
}

std::string StoreByte(const Destination& to, uint32_t address, uint8_t value, uint32_t line)
{
    if (address >= to.addressLimit)
        return "line " + std::to_string(line) + ": data at " + Hex4(address) + " lies above " +
               Hex4(to.addressLimit - 1) + ", beyond the bootloader's reach";
    MemoryImage& image = to.image;
    if (image.Has(address) && image.At(address) != value)
        return "line " + std::to_string(line) + ": address " + Hex4(address) + " is given " + Hex2(value) +
               " here but " + Hex2(image.At(address)) + " on line " + std::to_string(image.LineOf(address));
    image.Set(address, value, line);
    return {};
}

}  // namespace vantor::imagecheck
