#include "image/array_hex_block.h"

#include <algorithm>

namespace vantor {

int CArrayHexBlock::AddBytes(const uint8_t* source, uint32_t address, uint32_t count)
{
    uint32_t remaining = count;
    while (remaining > 0) {
        const uint32_t chunk = std::min(remaining, CHexBlock::MaxLength);
        auto block = std::make_unique<CHexBlock>();
        if (block->Load(source, address, chunk) == 0)
            return 0;
        blocks_.push_back(std::move(block));
        source += chunk;
        address += chunk;
        remaining -= chunk;
    }
    byteCount_ += count;
    return 1;
}

void CArrayHexBlock::SortByAddress()
{
    // A reverse-ordered image of a megabyte holds 65536 blocks: the stable merge sort gives the
    // order of an insertion sort without its quadratic cost.
    std::stable_sort(blocks_.begin(), blocks_.end(),
                     [](const auto& a, const auto& b) { return a->GetAddress() < b->GetAddress(); });
}

void CArrayHexBlock::RemoveAllBlocks()
{
    blocks_.clear();
    byteCount_ = 0;
}

CHexBlock* CArrayHexBlock::GetAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= blocks_.size())
        return nullptr;
    return blocks_[static_cast<size_t>(index)].get();
}

}  // namespace vantor
