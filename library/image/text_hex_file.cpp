#include "image/text_hex_file.h"

#include "image/hex_digits.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace vantor {

namespace {

// White space between values. Tabs and stray CRs separate values like spaces, so that no value is
// silently glued to the one before it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

int CTextHexFile::ParseLine(const std::string& line)
{
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return 1;
    upper_.assign(line, first);
    for (char& c : upper_)
        c = UpperAscii(c);

    const char lead = upper_[0];
    if (HexValue(lead) >= 0)
        return ParseDataLine();
    if (lead == '@')
        return ParseAddressLine();
    if (lead == 'Q')
        return 1;  // reading goes on: a later section is still part of the image
    errorText_ = "Unrecognized source line\n" + line;
    return 0;
}

int CTextHexFile::ParseAddressLine()
{
    size_t pos = 1;
    while (pos < upper_.size() && IsBlank(upper_[pos]))
        ++pos;
    uint64_t address = 0;
    size_t digits = 0;
    for (; pos < upper_.size() && HexValue(upper_[pos]) >= 0; ++pos, ++digits) {
        address = address * 16 + static_cast<uint64_t>(HexValue(upper_[pos]));
        if (address > UINT32_MAX)
            break;
    }
    // An address that does not fit, or one glued to other characters ("@F0O0"), would put the
    // section somewhere the author did not mean; refuse it rather than guess.
    const bool ends = pos == upper_.size() || IsBlank(upper_[pos]);
    if (digits == 0 || address > UINT32_MAX || !ends) {
        errorText_ = "Unable to parse address from " + upper_;
        return 0;
    }
    loadAddress_ = static_cast<uint32_t>(address);
    return 1;
}

int CTextHexFile::ParseDataLine()
{
    lineBytes_.clear();
    size_t pos = 0;
    const size_t size = upper_.size();
    for (;;) {
        while (pos < size && IsBlank(upper_[pos]))
            ++pos;
        if (pos == size)
            break;
        unsigned value = 0;
        for (; pos < size && !IsBlank(upper_[pos]); ++pos) {
            // A value above 0xFF never wraps, and a character that is not a hex digit never
            // silently ends the value: either would change the image without a word.
            const int digit = HexValue(upper_[pos]);
            if (digit >= 0)
                value = value * 16 + static_cast<unsigned>(digit);
            if (digit < 0 || value > 0xFF) {
                errorText_ = "Unable to parse bytes from source line\n" + upper_;
                return 0;
            }
        }
        lineBytes_.push_back(static_cast<uint8_t>(value));
    }
    const auto count = static_cast<uint32_t>(lineBytes_.size());
    if (Blocks()->AddBytes(lineBytes_.data(), loadAddress_, count) == 0) {
        errorText_ = "Unable to store bytes from source line\n" + upper_;
        return 0;
    }
    loadAddress_ += count;
    return 1;
}

void CTextHexFile::WriteBytes(std::string& out, std::span<const uint8_t> bytes)
{
    for (const uint8_t value : bytes) {
        AppendHexByte(out, value);
        if (++outputLineCount_ == 16) {
            out.push_back('\n');
            outputLineCount_ = 0;
        } else {
            out.push_back(' ');
        }
    }
}

void CTextHexFile::BeginWrite()
{
    outputLineCount_ = 0;
    inSection_ = false;
    expectedAddress_ = 0;
}

void CTextHexFile::AppendBlock(std::string& out, const CHexBlock& block, std::span<const uint8_t> bytes)
{
    const uint32_t address = block.GetAddress();
    if (!inSection_ || address != expectedAddress_) {
        if (outputLineCount_ != 0)
            out.push_back('\n');
        out += Format("@%04X\n", address);
        expectedAddress_ = address;
        outputLineCount_ = 0;
        inSection_ = true;
    }
    WriteBytes(out, bytes);
    expectedAddress_ += block.GetLength();
}

void CTextHexFile::EndWrite(std::string& out)
{
    if (outputLineCount_ != 0)
        out.push_back('\n');
    out += "q\n";
}

void CTextHexFile::CriticalError(const char* message, const char* operation)
{
    platform::ShowClassCriticalError(ClassName, message, operation);
}

}  // namespace vantor
