#include "image/whole_image_file.h"

#include <vector>

#include "image_check/image_check.h"
#include "image_check/image_source.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace vantor {

namespace {

// A record: "S", the type digit, then the byte count (of the address, data and checksum bytes that
// follow), the address (most significant byte first), the data and the checksum, the ones'
// complement of the low byte of the sum of every byte from the count on.
void AppendRecord(std::string& out, int type, uint32_t address, int addressBytes, std::span<const uint8_t> data)
{
    const auto count = static_cast<uint32_t>(addressBytes) + static_cast<uint32_t>(data.size()) + 1;
    uint32_t sum = count;
    out += Format("S%d%02X", type, count);
    for (int shift = (addressBytes - 1) * 8; shift >= 0; shift -= 8) {
        const uint32_t byte = (address >> shift) & 0xFF;
        sum += byte;
        out += Format("%02X", byte);
    }
    for (const uint8_t byte : data) {
        sum += byte;
        out += Format("%02X", byte);
    }
    out += Format("%02X\n", ~sum & 0xFF);
}

}  // namespace

int CWholeImageFile::ParseOpenFile(CTextFile& file)
{
    std::string bytes;
    if (!file.ReadRest(bytes, imagecheck::ImageSizeLimit)) {
        errorText_ = file.ErrorText();
        return 0;
    }
    const std::string name = std::string(imagecheck::FormatName(format_)) + " file " + GetFileName() + ": ";
    if (bytes.size() > imagecheck::ImageSizeLimit) {
        errorText_ =
            name + "larger than " + std::to_string(imagecheck::ImageSizeLimit >> 20) + " MiB, not an MSP430 image";
        return 0;
    }
    // Every address is read; what lies beyond the loader's reach is refused when the image is
    // written or verified, as for the other file types.
    imagecheck::CheckOptions options;
    options.addressLimit = UINT32_MAX;
    imagecheck::MemoryImage memory;
    const imagecheck::ImageParse parse = imagecheck::ParseImage(bytes, format_, options, memory);
    if (!parse.ok()) {
        errorText_ = name + parse.error;
        return 0;
    }
    std::vector<uint8_t> run;
    for (const imagecheck::MemoryImage::Run& stretch : memory.Runs()) {
        run.resize(stretch.length);
        for (uint32_t i = 0; i < stretch.length; ++i)
            run[i] = memory.At(stretch.address + i);
        if (!AddBlock(run.data(), stretch.address, stretch.length))
            return 0;
    }
    return 1;
}

void CSRecordFile::BeginWrite()
{
    uint64_t end = 0;
    for (int32_t i = 0; i < GetBlockCount(); ++i) {
        const CHexBlock* block = GetBlock(i);
        if (block != nullptr && block->GetLength() > 0)
            end = std::max(end, uint64_t{block->GetAddress()} + block->GetLength());
    }
    addressBytes_ = end <= 0x10000 ? 2 : end <= 0x1000000 ? 3 : 4;
    records_ = 0;
    headerWritten_ = false;
}

void CSRecordFile::AppendBlock(std::string& out, const CHexBlock& block, std::span<const uint8_t> bytes)
{
    if (!headerWritten_) {
        AppendRecord(out, 0, 0, 2, {});
        headerWritten_ = true;
    }
    if (bytes.empty())
        return;
    AppendRecord(out, addressBytes_ - 1, block.GetAddress(), addressBytes_, bytes);
    ++records_;
}

void CSRecordFile::EndWrite(std::string& out)
{
    if (!headerWritten_)
        AppendRecord(out, 0, 0, 2, {});
    // The count tells a reader that no data record was lost; S5 holds 16 bits of it, S6 24.
    if (records_ <= 0xFFFF)
        AppendRecord(out, 5, records_, 2, {});
    else if (records_ <= 0xFFFFFF)
        AppendRecord(out, 6, records_, 3, {});
    AppendRecord(out, 11 - addressBytes_, 0, addressBytes_, {});
}

void CSRecordFile::CriticalError(const char* message, const char* operation)
{
    platform::ShowClassCriticalError(ClassName, message, operation);
}

void CElfImageFile::CriticalError(const char* message, const char* operation)
{
    platform::ShowClassCriticalError(ClassName, message, operation);
}

}  // namespace vantor
