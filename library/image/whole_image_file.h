// Image files read whole by the strict reader of their format, the one that vantor and the dialog
// programs check image files with (image_check): S-record, read and written, and ELF, only read.
// The library reads a file of these types exactly as that check does, so a file the check lets
// through is the file the target gets.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/hex_image_file.h"
#include "image_check/image_format.h"

namespace vantor {

// A format that is not read line by line: the file's bytes go to the shared reader, and the bytes
// it accepts become the image's blocks, in address order.
class CWholeImageFile : public CHexImageFile {
protected:
    explicit CWholeImageFile(imagecheck::ImageFormat format) : format_(format) {}

    int ParseOpenFile(CTextFile& file) override;
    // Never called: ParseOpenFile reads the file whole.
    int ParseLine(const std::string& /*line*/) override { return 0; }

private:
    imagecheck::ImageFormat format_;
};

// Motorola S-record files. Written as: an S0 header without text, one data record per block
// (S1, S2 or S3, the narrowest whose address field holds the image's highest address), the count
// of data records (S5, or S6 beyond FFFF records) and the end record of the data records' kind
// (S9, S8 or S7) with address 0, as the image knows no start address.
class CSRecordFile : public CWholeImageFile {
public:
    static constexpr const char* ClassName = "CSRecordFile";

    CSRecordFile() : CWholeImageFile(imagecheck::ImageFormat::SRecord) {}

    // Shows the class's critical-error box; the last-error text stays as it was.
    void CriticalError(const char* message, const char* operation);

protected:
    void BeginWrite() override;
    void AppendBlock(std::string& out, const CHexBlock& block, std::span<const uint8_t> bytes) override;
    void EndWrite(std::string& out) override;
    void FormatCriticalError(const char* message, const char* operation) override { CriticalError(message, operation); }

private:
    int addressBytes_ = 2;  // of the data records: 2 (S1), 3 (S2) or 4 (S3)
    uint32_t records_ = 0;  // data records written so far
    bool headerWritten_ = false;
};

// Linked MSP430 ELF executables: the file bytes of each loadable segment at its load address.
// Only read; the loader refuses to open one to be written (image_loader.h).
class CElfImageFile : public CWholeImageFile {
public:
    static constexpr const char* ClassName = "CElfImageFile";

    CElfImageFile() : CWholeImageFile(imagecheck::ImageFormat::Elf) {}

    // Shows the class's critical-error box; the last-error text stays as it was.
    void CriticalError(const char* message, const char* operation);

protected:
    // Never called: no ELF file is opened to be written.
    void AppendBlock(std::string& /*out*/, const CHexBlock& /*block*/, std::span<const uint8_t> /*bytes*/) override {}
    void EndWrite(std::string& /*out*/) override {}
    void FormatCriticalError(const char* message, const char* operation) override { CriticalError(message, operation); }
};

}  // namespace vantor
