// TI-TXT image files: "@" lines with a hexadecimal load address, data lines of hexadecimal byte
// values separated by white space, and a closing "q" line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/hex_image_file.h"

namespace vantor {

class CTextHexFile : public CHexImageFile {
public:
    static constexpr const char* ClassName = "CTextHexFile";

    // Shows the class's critical-error box; the last-error text stays as it was.
    void CriticalError(const char* message, const char* operation);

protected:
    void BeginParse() override { loadAddress_ = 0; }
    int ParseLine(const std::string& line) override;
    void BeginWrite() override;
    // Starts a new "@" section unless the block continues the one before it.
    void AppendBlock(std::string& out, const CHexBlock& block, std::span<const uint8_t> bytes) override;
    // Ends an unfinished data line and closes the file with "q".
    void EndWrite(std::string& out) override;
    void FormatCriticalError(const char* message, const char* operation) override { CriticalError(message, operation); }

private:
    int ParseAddressLine();
    int ParseDataLine();
    // Appends the bytes as "%02X " each, ending the output line after every 16th byte.
    void WriteBytes(std::string& out, std::span<const uint8_t> bytes);

    uint32_t loadAddress_ = 0;     // where the next data line goes
    int32_t outputLineCount_ = 0;  // bytes already on the output line being written
    // A flag rather than an impossible expected address: a block at 0xFFFFFFFF still gets its
    // "@" line.
    bool inSection_ = false;
    uint32_t expectedAddress_ = 0;  // where a block must start to continue the section
    std::string upper_;             // the line being parsed, leading spaces removed, upper case
    std::vector<uint8_t> lineBytes_;
};

}  // namespace vantor
