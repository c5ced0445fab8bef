// One image file: a path bound to a memory image. Opened either by reading the file into sorted
// blocks, or empty, to be filled from target memory and then written. The formats supply the
// line parser and the text of one block; opening, the line loop, the loop over the sorted blocks
// and the file errors are common.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "image/array_hex_block.h"
#include "platform/text_file.h"

namespace vantor {

class CHexImageFile {
public:
    static constexpr const char* ClassName = "CHexImageFile";

    CHexImageFile() = default;
    virtual ~CHexImageFile() = default;
    CHexImageFile(const CHexImageFile&) = delete;
    CHexImageFile& operator=(const CHexImageFile&) = delete;

    // Makes a fresh empty image bound to path. readFlag exactly 1 reads and parses the file now;
    // any other value leaves the file untouched. The image is sorted by address. On 0 the object
    // is closed and ErrorText() holds the reason (a file-error text naming the path, or
    // "Error parsing line %d\n%s\n%s").
    int Open(const std::string& path, int32_t readFlag);

    // Drops the image and the path; nothing happens when closed.
    void Close();

    // Parses the file at the path into the image (appending; not sorted). 1 or 0.
    int Read();

    // Writes every block, sorted by address, to the file at the path, creating or emptying it.
    // 1 or 0 with the reason in ErrorText().
    int Write();

    // Copies every image byte inside the window [windowStart, windowStart + windowLength) into
    // destination; bytes no block covers keep their values, later blocks win where blocks
    // overlap. 0 (with a critical-error box) when closed.
    int ExtractBlock(uint8_t* destination, uint32_t windowStart, uint32_t windowLength);

    // Adds count bytes at address to the image, cut into blocks, unsorted. 0 when closed (with a
    // critical-error box) or when the bytes cannot be stored.
    int AddBlock(const uint8_t* source, uint32_t address, uint32_t count);

    // The block at index, owned by the image and valid until it is closed; nullptr when closed or
    // outside 0 to GetBlockCount() - 1.
    CHexBlock* GetBlock(int32_t index) const;
    int32_t GetBlockCount() const;  // 0 when closed
    uint32_t GetByteCount() const;  // 0 when closed
    const std::string& GetFileName() const { return path_; }
    // Address of the first block (the lowest once sorted); 0 when closed or empty.
    uint32_t GetStartAddress() const;
    bool IsOpen() const { return blocks_ != nullptr; }

    void GetErrorText(std::string& text) const { text = errorText_; }
    const std::string& ErrorText() const { return errorText_; }

    // Shows the class's critical-error box and keeps its text as the last-error text.
    void CriticalError(const char* message, const char* operation);

protected:
    // Called at the start of every Read, so that state from an earlier file never leaks in.
    virtual void BeginParse() {}
    // Parses the file, open for reading, into the image; 0 with the reason in errorText_. The text
    // formats read it line by line (ParseLine); a format read whole replaces this.
    virtual int ParseOpenFile(CTextFile& file) { return ParseFile(file); }
    // One line without its line end; 0 with the format's message in errorText_.
    virtual int ParseLine(const std::string& line) = 0;
    // The writer's steps, all appending to out: BeginWrite once before the first block, AppendBlock
    // for each block in address order with the bytes it holds, EndWrite once after the last.
    virtual void BeginWrite() {}
    virtual void AppendBlock(std::string& out, const CHexBlock& block, std::span<const uint8_t> bytes) = 0;
    virtual void EndWrite(std::string& out) = 0;
    // The format class's own critical-error box, which leaves the last-error text alone.
    virtual void FormatCriticalError(const char* message, const char* operation) = 0;
    // Runs in Close while the image still exists.
    virtual void OnClose() {}

    CArrayHexBlock* Blocks() const { return blocks_.get(); }

    std::string errorText_ = "No error";

private:
    int ParseFile(CTextFile& file);
    // Sorts the blocks and writes them into the open file; the caller closes it.
    int WriteBlocks(CTextFile& file);

    std::string path_;
    std::unique_ptr<CArrayHexBlock> blocks_;
};

}  // namespace vantor
