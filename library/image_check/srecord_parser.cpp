#include "image_check/srecord_parser.h"

#include <optional>
#include <string>
#include <vector>

#include "image_check/display_text.h"
#include "image_check/source_lines.h"

namespace vantor::imagecheck {

namespace {

// The record layout: "S", a type digit, then pairs of hex digits: the byte count (of the address,
// data and checksum bytes that follow), the address, the data, and the checksum, the ones'
// complement of the low byte of the sum of count, address and data.
class SRecordParser {
public:
    explicit SRecordParser(const Destination& to) : to_(to) {}

    std::string Line(std::string_view line, uint32_t number)
    {
        // Blanks after the checksum mean nothing; before the S they do (NotARecord).
        while (!line.empty() && IsBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty())
            return {};
        if (ended_)
            return LineError(number, "more after the end record (S7, S8 or S9)", line);
        if (line.front() != 'S')
            return NotARecord(line, number);
        if (line.size() < 2 || line[1] < '0' || line[1] > '9')
            return LineError(number, "expected a record type digit after the S", line);
        const int type = line[1] - '0';
        std::vector<uint8_t> bytes;
        const std::string_view digits = line.substr(2);
        if (digits.size() % 2 != 0)
            return LineError(number, "a record has an even number of hex digits", line);
        for (size_t i = 0; i < digits.size(); i += 2) {
            // Lower-case digits are read by other tools too; only the S must be a capital.
            const auto value = HexNumber(digits.substr(i, 2), 2);
            if (!value)
                return LineError(number, "a record holds hex digits only", line);
            bytes.push_back(static_cast<uint8_t>(*value));
        }
        if (bytes.size() < 2 || bytes.size() != bytes[0] + 1u)
            return LineError(number, "record length does not match its byte count", line);
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            sum = static_cast<uint8_t>(sum + bytes[i]);
        const auto expected = static_cast<uint8_t>(~sum);
        if (bytes.back() != expected)
            return LineError(number, "checksum " + Hex2(bytes.back()) + " is wrong, expected " + Hex2(expected), line);
        return Record(type, bytes, line, number);
    }
    // Whether the file says it is whole: an end record, or a record count after the last data.
    // srec_cat writes no end record for an image without a start address, only the count, and a
    // count that matches every data record before it vouches for them as an end record would.
    bool Whole() const { return ended_ || countLast_; }
    std::optional<uint32_t> Start() const { return start_; }

private:
    static std::string NotARecord(std::string_view line, uint32_t number)
    {
        const std::string_view trimmed = TrimBlanks(line);
        if (trimmed.front() == 'S')
            return LineError(number, "a record must start in the first column; other tools skip this line", line);
        if (trimmed.front() == 's')
            return LineError(number, "a record starts with a capital S; other tools skip this line", line);
        if (line.front() == ':')
            return LineError(number, "not an S-record; the file looks like Intel HEX (--format hex)", line);
        if (line.front() == '@' || line == "q" || line == "Q")
            return LineError(number, "not an S-record; the file looks like TI-TXT (--format txt)", line);
        return LineError(number, "expected an S-record starting with 'S'", line);
    }

    // The width of the address field of each record type, 0 for the reserved S4.
    static size_t AddressBytes(int type)
    {
        static constexpr size_t Widths[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
        return Widths[type];
    }

    std::string Record(int type, const std::vector<uint8_t>& bytes, std::string_view line, uint32_t number)
    {
        const size_t width = AddressBytes(type);
        if (width == 0)
            return LineError(number, "record type S4 is reserved and has no meaning", line);
        // Count byte, address, checksum: a record holds at least these.
        if (bytes.size() < width + 2)
            return LineError(number, "record too short for its " + std::to_string(width) + "-byte address", line);
        uint32_t address = 0;
        for (size_t i = 1; i <= width; ++i)
            address = address << 8 | bytes[i];
        const size_t first = width + 1;
        const size_t count = bytes.size() - first - 1;  // the data bytes
        switch (type) {
        case 0: return Header(line, number);
        case 1:
        case 2:
        case 3: return Data(address, bytes, first, count, number);
        case 5:
        case 6: return Count(address, count, line, number);
        default:  // 7, 8 and 9 end the file
            if (count != 0)
                return LineError(number, "an end record carries no data, only the start address", line);
            start_ = address;
            ended_ = true;
            return {};
        }
    }

    // The header's text (a module name, often the file name) is not programmed.
    std::string Header(std::string_view line, uint32_t number)
    {
        if (records_ != 0)
            return LineError(number, "a header record (S0) after other records", line);
        ++records_;
        return {};
    }

    std::string Data(uint32_t address, const std::vector<uint8_t>& bytes, size_t first, size_t count, uint32_t number)
    {
        ++records_;
        ++dataRecords_;
        countLast_ = false;
        // The limit is at most 2^32 - 1, so the address is refused before it could wrap to 0.
        for (size_t i = 0; i < count; ++i)
            if (auto error = StoreByte(to_, address + static_cast<uint32_t>(i), bytes[first + i], number);
                !error.empty())
                return error;
        return {};
    }

    // S5 and S6 give the number of data records (S1, S2, S3) before them.
    std::string Count(uint32_t given, size_t count, std::string_view line, uint32_t number)
    {
        ++records_;
        if (count != 0)
            return LineError(number, "a record count carries no data, only the count", line);
        if (given != dataRecords_)
            return LineError(number,
                             "the record count says " + std::to_string(given) + " data records, but " +
                                 std::to_string(dataRecords_) + " stand before it",
                             line);
        countLast_ = true;
        return {};
    }

    Destination to_;
    uint32_t records_ = 0;
    uint32_t dataRecords_ = 0;
    bool ended_ = false;
    bool countLast_ = false;  // the last record so far is a record count, and a right one
    std::optional<uint32_t> start_;
};

}  // namespace

ImageParse ParseSRecordText(std::string_view text, bool allowTruncated, MemoryImage& image, uint32_t addressLimit)
{
    ImageParse result;
    const Destination to{image, addressLimit};
    SRecordParser parser(to);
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
    if (image.ByteCount() == 0) {
        result.error = "holds no data bytes";
        return result;
    }
    if (!parser.Whole()) {
        const std::string missing =
            std::string("no end record (S7, S8 or S9) or record count (S5, S6) at the end: ") + CutShortText;
        if (!allowTruncated) {
            result.error = missing;
            return result;
        }
        result.warnings.push_back(missing + "; accepted as asked");
    }
    return result;
}

}  // namespace vantor::imagecheck
