// The memory image: an owning list of hex blocks, in insertion order until sorted, with the count
// of bytes added to it. Blocks may overlap or repeat addresses; nothing merges or rejects them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/hex_block.h"

namespace vantor {

class CArrayHexBlock {
public:
    CArrayHexBlock() = default;
    CArrayHexBlock(const CArrayHexBlock&) = delete;
    CArrayHexBlock& operator=(const CArrayHexBlock&) = delete;

    // Cuts count bytes into blocks of 16 counted from address (the last one holds the rest) and
    // appends them. 0 bytes add nothing and succeed. On 0 the blocks appended before the failing
    // one stay and the byte count is unchanged.
    int AddBytes(const uint8_t* source, uint32_t address, uint32_t count);

    // Ascending start address; blocks with equal addresses keep their order.
    void SortByAddress();

    void RemoveAllBlocks();

    // Bytes passed to successful AddBytes calls, repeated addresses counted each time.
    uint32_t GetByteCount() const { return byteCount_; }

    int32_t GetSize() const { return static_cast<int32_t>(blocks_.size()); }
    // The block at index, borrowed; nullptr outside 0 to GetSize() - 1.
    CHexBlock* GetAt(int32_t index) const;

private:
    std::vector<std::unique_ptr<CHexBlock>> blocks_;
    uint32_t byteCount_ = 0;
};

}  // namespace vantor
