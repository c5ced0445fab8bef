#include "image/intel_hex_file.h"

#include <algorithm>
#include <array>

#include "image/hex_digits.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace vantor {

namespace {

constexpr uint8_t DataRecord = 0x00;
constexpr uint8_t ExtendedSegmentAddressRecord = 0x02;
constexpr uint8_t ExtendedLinearAddressRecord = 0x04;

// Minimal record ":CCAAAATTSS": colon, count, address, type and checksum.
constexpr size_t MinRecordLength = 11;

// The number in digits hex characters from pos; false unless every one is a hex digit.
bool ConvertHex(const std::string& line, size_t pos, size_t digits, uint32_t& value)
{
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int digit = HexValue(line[pos + i]);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

void AppendRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* data, uint32_t count)
{
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
    out.push_back(':');
    AppendHexByte(out, static_cast<uint8_t>(count));
    AppendHexByte(out, static_cast<uint8_t>(address >> 8));
    AppendHexByte(out, static_cast<uint8_t>(address & 0xFF));
    AppendHexByte(out, type);
    for (uint32_t i = 0; i < count; ++i) {
        AppendHexByte(out, data[i]);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    AppendHexByte(out, static_cast<uint8_t>(-sum));
    out.push_back('\n');
}

}  // namespace

void CIntelHexFile::BeginParse()
{
    base_ = 0;
    segmented_ = false;
}

int CIntelHexFile::ParseLine(const std::string& line)
{
    errorText_.clear();
    if (line.empty() || line[0] != ':')
        return 1;  // blank lines, comments, anything not a record
    if (line.size() < MinRecordLength) {
        errorText_ = "Hex record is truncated\n" + line;
        return 0;
    }
    uint32_t count = 0;
    uint32_t address = 0;
    uint32_t type = 0;
    if (!ConvertHex(line, 1, 2, count)) {
        errorText_ = "Could not convert byte count\n" + line;
        return 0;
    }
    if (!ConvertHex(line, 3, 4, address)) {
        errorText_ = "Could not convert hex record address\n" + line;
        return 0;
    }
    if (!ConvertHex(line, 7, 2, type)) {
        errorText_ = "Could not convert record type\n" + line;
        return 0;
    }
    // The end-of-file record does not end reading, and start address records mean nothing to
    // an image.
    if (type != DataRecord && type != ExtendedSegmentAddressRecord && type != ExtendedLinearAddressRecord)
        return 1;
    if (line.size() < MinRecordLength + size_t{2} * count) {
        errorText_ = "Hex record is truncated\n" + line;
        return 0;
    }
    std::array<uint8_t, 255> data{};
    uint32_t sum = count + (address >> 8) + (address & 0xFF) + type;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (!ConvertHex(line, 9 + 2 * i, 2, value)) {
            errorText_ = "Could not convert record values\n" + line;
            return 0;
        }
        data[i] = static_cast<uint8_t>(value);
        sum += value;
    }
    uint32_t checksum = 0;
    if (!ConvertHex(line, 9 + 2 * count, 2, checksum)) {
        errorText_ = "Could not convert hex record checksum\n" + line;
        return 0;
    }
    if (((sum + checksum) & 0xFF) != 0) {
        errorText_ = "Hex record checksum failed\n" + line;
        return 0;
    }

    if (type == DataRecord)
        return StoreData(data.data(), address, count, line);

    if (count != 2) {
        errorText_ = Format("Extended address record holds %u bytes, expected 2\n", count) + line;
        return 0;
    }
    const uint32_t value = static_cast<uint32_t>(data[0]) << 8 | data[1];
    segmented_ = type == ExtendedSegmentAddressRecord;
    base_ = segmented_ ? value << 4 : value << 16;
    return 1;
}

int CIntelHexFile::StoreData(const uint8_t* data, uint32_t offset, uint32_t count, const std::string& line)
{
    // Linear addresses run on across 64 KiB boundaries and wrap at 4 GiB; segmented ones wrap
    // inside their segment.
    const uint32_t address = base_ + offset;
    const uint64_t room = segmented_ ? 0x10000 - offset : (uint64_t{1} << 32) - address;
    const uint32_t first = static_cast<uint32_t>(std::min<uint64_t>(count, room));
    const uint32_t wrappedTo = segmented_ ? base_ : 0;
    if (Blocks()->AddBytes(data, address, first) == 0 ||
        Blocks()->AddBytes(data + first, wrappedTo, count - first) == 0) {
        errorText_ = "Unable to store bytes from source line\n" + line;
        return 0;
    }
    return 1;
}

void CIntelHexFile::BeginWrite()
{
    upperWritten_ = 0;  // a reader starts with the upper address bits at 0
}

void CIntelHexFile::AppendBlock(std::string& out, const CHexBlock& block, std::span<const uint8_t> bytes)
{
    // A block that crosses a 64 KiB boundary becomes two records, so that no record relies on
    // its offset running past 0xFFFF.
    uint32_t address = block.GetAddress();
    const auto count = static_cast<uint32_t>(bytes.size());
    uint32_t done = 0;
    while (done < count) {
        const uint32_t upper = address >> 16;
        if (upper != upperWritten_) {
            const uint8_t value[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper & 0xFF)};
            AppendRecord(out, ExtendedLinearAddressRecord, 0, value, 2);
            upperWritten_ = upper;
        }
        const uint32_t piece = std::min(count - done, 0x10000 - (address & 0xFFFF));
        AppendRecord(out, DataRecord, static_cast<uint16_t>(address & 0xFFFF), bytes.data() + done, piece);
        done += piece;
        address += piece;
    }
}

void CIntelHexFile::EndWrite(std::string& out)
{
    out += ":00000001FF\n";
}

void CIntelHexFile::CriticalError(const char* message, const char* operation)
{
    platform::ShowClassCriticalError(ClassName, message, operation);
}

}  // namespace vantor
