// Intel HEX image files: data records (type 00) carry the bytes, extended segment (02) and
// extended linear (04) address records move the records that follow above 64 KiB, the end-of-file
// record (01) is written last, and every other record is passed over.
#pragma once

#include <cstdint>
#include <string>

#include "image/hex_image_file.h"

namespace vantor {

class CIntelHexFile : public CHexImageFile {
public:
    static constexpr const char* ClassName = "CIntelHexFile";

    // Shows the class's critical-error box; the last-error text stays as it was.
    void CriticalError(const char* message, const char* operation);

protected:
    void BeginParse() override;
    int ParseLine(const std::string& line) override;
    void BeginWrite() override;
    // Appends the block's records, preceded by an extended linear address record whenever the
    // upper 16 bits of the address change.
    void AppendBlock(std::string& out, const CHexBlock& block, std::span<const uint8_t> bytes) override;
    // Appends the end-of-file record.
    void EndWrite(std::string& out) override;
    void FormatCriticalError(const char* message, const char* operation) override { CriticalError(message, operation); }

private:
    int StoreData(const uint8_t* data, uint32_t offset, uint32_t count, const std::string& line);

    uint32_t base_ = 0;          // from the last 02 or 04 record; 0 before any
    bool segmented_ = false;     // last one was 02: offsets wrap inside the 64 KiB segment
    uint32_t upperWritten_ = 0;  // upper 16 bits the reader of our output assumes now
};

}  // namespace vantor
