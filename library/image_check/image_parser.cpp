#include "image_check/image_parser.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "image_check/display_text.h"
#include "image_check/source_lines.h"
#include "vantor.h"

namespace vantor::imagecheck {

namespace {

constexpr size_t MaxTiTxtLineBytes = 128;  // the library's own reader keeps no more of a line

class TiTxtParser {
public:
    explicit TiTxtParser(const Destination& to) : to_(to) {}

    std::string Line(std::string_view line, uint32_t number)
    {
        // Readers of this format pass over leading spaces only: a tab they meet first makes the
        // line unrecognised and fails the whole file, even when nothing follows it.
        if (const size_t first = line.find_first_not_of(' '); first != std::string_view::npos && line[first] == '\t')
            return LineError(number, "a tab at the start of the line: TI-TXT readers refuse it (spaces are allowed)",
                             line);
        line = TrimBlanks(line);
        if (line.empty())
            return {};
        if (ended_)
            return LineError(number, "more after the end mark q", line);
        if (line.front() == '@')
            return AddressLine(line, number);
        if (line == "q" || line == "Q") {
            ended_ = true;
            return {};
        }
        if (std::isxdigit(static_cast<unsigned char>(line.front())))
            return DataLine(line, number);
        return LineError(number, "not a TI-TXT line (expected @address, hex bytes or q)", line);
    }
    bool Ended() const { return ended_; }
    // The format has no start address.
    std::optional<uint32_t> Start() const { return std::nullopt; }

private:
    std::string AddressLine(std::string_view line, uint32_t number)
    {
        const auto value = HexNumber(TrimBlanks(line.substr(1)), 8);
        if (!value)
            return LineError(number, "expected an address line such as @1100", line);
        address_ = *value;
        haveAddress_ = true;
        return {};
    }

    std::string DataLine(std::string_view line, uint32_t number)
    {
        if (!haveAddress_)
            return LineError(number, "data before the first address line (@...)", line);
        size_t count = 0;
        for (std::string_view rest = line; !rest.empty(); rest = TrimBlanks(rest)) {
            size_t length = 0;
            while (length < rest.size() && !IsBlank(rest[length]))
                ++length;
            const std::string_view token = rest.substr(0, length);
            rest.remove_prefix(length);
            const auto value = token.size() == 2 ? HexNumber(token, 2) : std::nullopt;
            if (!value)
                return LineError(number,
                                 "expected bytes of two hex digits each, got \"" + EscapeForTerminal(token, 20) + "\"",
                                 line);
            if (++count > MaxTiTxtLineBytes)
                return LineError(number, "more than 128 bytes on one line, beyond what other readers keep", line);
            if (auto error = StoreByte(to_, address_, static_cast<uint8_t>(*value), number); !error.empty())
                return error;
            ++address_;
        }
        return {};
    }

    Destination to_;
    uint32_t address_ = 0;
    bool haveAddress_ = false;
    bool ended_ = false;
};

class IntelHexParser {
public:
    explicit IntelHexParser(const Destination& to) : to_(to) {}

    std::string Line(std::string_view line, uint32_t number)
    {
        // Blanks after the checksum mean nothing; before the colon they do (NotARecord).
        while (!line.empty() && IsBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty())
            return {};
        if (ended_)
            return LineError(number, "more after the end-of-file record", line);
        if (line.front() != ':')
            return NotARecord(line, number);
        std::vector<uint8_t> bytes;
        const std::string_view digits = line.substr(1);
        if (digits.size() % 2 != 0)
            return LineError(number, "a record has an even number of hex digits", line);
        for (size_t i = 0; i < digits.size(); i += 2) {
            const auto value = HexNumber(digits.substr(i, 2), 2);
            if (!value)
                return LineError(number, "a record holds hex digits only", line);
            bytes.push_back(static_cast<uint8_t>(*value));
        }
        if (bytes.size() < 5 || bytes.size() != bytes[0] + 5u)
            return LineError(number, "record length does not match its byte count", line);
        uint8_t sum = 0;
        for (const uint8_t b : bytes)
            sum = static_cast<uint8_t>(sum + b);
        if (sum != 0)
            return LineError(number,
                             "checksum " + Hex2(bytes.back()) + " is wrong, expected " +
                                 Hex2(static_cast<uint8_t>(bytes.back() - sum)),
                             line);
        return Record(bytes, line, number);
    }
    bool Ended() const { return ended_; }
    std::optional<uint32_t> Start() const { return start_; }

private:
    static std::string NotARecord(std::string_view line, uint32_t number)
    {
        if (line.find(':') != std::string_view::npos && TrimBlanks(line).front() == ':')
            return LineError(number, "a record must start in the first column; other tools skip this line", line);
        if (line.front() == '@' || line == "q" || line == "Q")
            return LineError(number, "not an Intel HEX record; the file looks like TI-TXT (--format txt)", line);
        return LineError(number, "expected an Intel HEX record starting with ':'", line);
    }

    std::string Record(const std::vector<uint8_t>& bytes, std::string_view line, uint32_t number)
    {
        const uint8_t count = bytes[0];
        const uint32_t offset = static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
        const uint8_t type = bytes[3];
        const auto word = [&] { return static_cast<uint32_t>(bytes[4]) << 8 | bytes[5]; };
        switch (type) {
        case 0x00:
            for (uint32_t i = 0; i < count; ++i)
                if (auto error = StoreByte(to_, base_ + offset + i, bytes[4 + i], number); !error.empty())
                    return error;
            return {};
        case 0x01: ended_ = true; return {};
        case 0x02:  // extended segment address: the base is the paragraph number times 16
        case 0x04:  // extended linear address: the upper 16 bits of every following address
            if (count != 2)
                return LineError(number, "an extended address record carries two bytes", line);
            base_ = type == 0x02 ? word() << 4 : word() << 16;
            return {};
        case 0x03:  // start segment address, CS:IP
        case 0x05:  // start linear address
            return StartRecord(bytes, type, line, number);
        default: return LineError(number, "unknown record type " + Hex2(type), line);
        }
    }

    // The address a program loaded into RAM is started at; writing to flash makes no use of it.
    std::string StartRecord(const std::vector<uint8_t>& bytes, uint8_t type, std::string_view line, uint32_t number)
    {
        if (bytes[0] != 4)
            return LineError(number, "a start address record carries four bytes", line);
        const uint32_t high = static_cast<uint32_t>(bytes[4]) << 8 | bytes[5];
        const uint32_t low = static_cast<uint32_t>(bytes[6]) << 8 | bytes[7];
        const uint32_t start = type == 0x03 ? (high << 4) + low : high << 16 | low;
        if (start_ && *start_ != start)
            return LineError(number,
                             "start address " + Hex4(start) + " here but " + Hex4(*start_) + " on line " +
                                 std::to_string(startLine_),
                             line);
        start_ = start;
        startLine_ = number;
        return {};
    }

    Destination to_;
    uint32_t base_ = 0;
    bool ended_ = false;
    std::optional<uint32_t> start_;
    uint32_t startLine_ = 0;
};

template <typename Parser>
ImageParse Parse(std::string_view text, bool allowTruncated, const Destination& to, const char* endName)
{
    ImageParse result;
    Parser parser(to);
    SourceLines lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        result.error = parser.Line(line, lines.Number());
        if (!result.error.empty())
            return result;
    }
    if (!lines.Error().empty()) {
        result.error = lines.Error();
        return result;
    }
    result.startAddress = parser.Start();
    if (to.image.ByteCount() == 0) {
        result.error = "holds no data bytes";
        return result;
    }
    if (!parser.Ended()) {
        const std::string missing = std::string("no ") + endName + " at the end: " + CutShortText;
        if (!allowTruncated) {
            result.error = missing;
            return result;
        }
        result.warnings.push_back(missing + "; accepted as asked");
    }
    return result;
}

}  // namespace

ImageParse ParseImageText(std::string_view text, int fileType, bool allowTruncated, MemoryImage& image,
                          uint32_t addressLimit)
{
    const Destination to{image, addressLimit};
    if (fileType == VantorFileIntelHex)
        return Parse<IntelHexParser>(text, allowTruncated, to, "end-of-file record (:00000001FF)");
    return Parse<TiTxtParser>(text, allowTruncated, to, "end mark q");
}

}  // namespace vantor::imagecheck
