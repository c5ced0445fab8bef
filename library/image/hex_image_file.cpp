#include "image/hex_image_file.h"

#include "platform/format.h"
#include "platform/platform.h"

namespace vantor {

namespace {
// Flushing the formatted text in pieces keeps memory flat for large images.
constexpr size_t OutputChunk = size_t{32} * 1024;
}  // namespace

int CHexImageFile::Open(const std::string& path, int32_t readFlag)
{
    blocks_ = std::make_unique<CArrayHexBlock>();
    path_ = path;
    if (readFlag == 1 && Read() == 0) {
        blocks_.reset();
        path_.clear();
        return 0;
    }
    blocks_->SortByAddress();
    return 1;
}

void CHexImageFile::Close()
{
    if (blocks_ == nullptr)
        return;
    OnClose();
    blocks_.reset();
    path_.clear();
}

int CHexImageFile::Read()
{
    CTextFile file;
    if (!file.Open(path_, CTextFile::Mode::Read)) {
        errorText_ = file.ErrorText();
        return 0;
    }
    BeginParse();
    const int result = ParseOpenFile(file);
    file.Close();
    return result;
}

int CHexImageFile::ParseFile(CTextFile& file)
{
    std::string line;
    for (int lineNumber = 1;; ++lineNumber) {
        switch (file.ReadLine(line)) {
        case CTextFile::ReadStatus::End: return 1;
        case CTextFile::ReadStatus::Error: errorText_ = file.ErrorText(); return 0;
        case CTextFile::ReadStatus::Line: break;
        }
        if (ParseLine(line) == 0) {
            errorText_ = "Error parsing line " + std::to_string(lineNumber) + "\n" + line + "\n" + errorText_;
            return 0;
        }
    }
}

int CHexImageFile::Write()
{
    CTextFile file;
    if (!file.Open(path_, CTextFile::Mode::Write)) {
        errorText_ = file.ErrorText();
        return 0;
    }
    int result = WriteBlocks(file) != 0 ? 1 : 0;
    // Text lost on its way to the disk fails the write even though every block was formatted.
    if (!file.Close() && result == 1) {
        errorText_ = file.ErrorText();
        result = 0;
    }
    return result;
}

int CHexImageFile::WriteBlocks(CTextFile& file)
{
    CArrayHexBlock* blocks = Blocks();
    if (blocks == nullptr) {
        FormatCriticalError("Hex block array is NULL", "WriteBlocks");
        return 0;
    }
    blocks->SortByAddress();
    BeginWrite();

    std::string out;
    out.reserve(OutputChunk + 256);
    for (int32_t i = 0; i < blocks->GetSize(); ++i) {
        const CHexBlock* block = blocks->GetAt(i);
        if (block == nullptr) {
            FormatCriticalError("Hex block is NULL", "WriteBlocks");
            return 0;
        }
        uint8_t data[CHexBlock::MaxLength];
        uint32_t copied = 0;
        if (block->GetData(data, sizeof data, copied) == 0) {
            errorText_ = "Error reading block data\n" + block->ErrorText();
            return 0;
        }
        AppendBlock(out, *block, std::span<const uint8_t>(data, copied));
        if (out.size() >= OutputChunk) {
            file.WriteString(out);
            out.clear();
        }
    }
    EndWrite(out);
    file.WriteString(out);
    return 1;
}

int CHexImageFile::ExtractBlock(uint8_t* destination, uint32_t windowStart, uint32_t windowLength)
{
    if (blocks_ == nullptr) {
        CriticalError("Called while file closed", "ExtractBlock");
        return 0;
    }
    for (int32_t i = 0; i < blocks_->GetSize(); ++i) {
        CHexBlock* block = blocks_->GetAt(i);
        if (block == nullptr) {
            CriticalError("Encountered NULL block", "ExtractBlock");
            return 0;
        }
        // A block's own critical error has been shown already; the other blocks still count.
        block->Merge(destination, windowStart, windowLength);
    }
    return 1;
}

int CHexImageFile::AddBlock(const uint8_t* source, uint32_t address, uint32_t count)
{
    if (blocks_ == nullptr) {
        CriticalError("Called while file closed", "AddBlock");
        return 0;
    }
    if (blocks_->AddBytes(source, address, count) == 0) {
        errorText_ = Format("Unable to add block of size %04X at %04X", count, address);
        return 0;
    }
    return 1;
}

CHexBlock* CHexImageFile::GetBlock(int32_t index) const
{
    return blocks_ != nullptr ? blocks_->GetAt(index) : nullptr;
}

int32_t CHexImageFile::GetBlockCount() const
{
    return blocks_ != nullptr ? blocks_->GetSize() : 0;
}

uint32_t CHexImageFile::GetByteCount() const
{
    return blocks_ != nullptr ? blocks_->GetByteCount() : 0;
}

uint32_t CHexImageFile::GetStartAddress() const
{
    const CHexBlock* first = GetBlock(0);
    return first != nullptr ? first->GetAddress() : 0;
}

void CHexImageFile::CriticalError(const char* message, const char* operation)
{
    errorText_ = platform::ShowClassCriticalError(ClassName, message, operation);
}

}  // namespace vantor
