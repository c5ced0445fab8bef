#include "memory_image.h"

#include "address_ranges.h"

namespace vantor::imagecheck {

namespace {
constexpr uint32_t VectorStart = 0xFFE0;
}

const MemoryImage::Page* MemoryImage::PageOf(uint32_t address) const
{
    const auto page = pages_.find(address - address % PageSize);
    return page == pages_.end() ? nullptr : &page->second;
}

void MemoryImage::Set(uint32_t address, uint8_t value, uint32_t line)
{
    Page& page = pages_[address - address % PageSize];
    const uint32_t offset = address % PageSize;
    if (page.lines[offset] == 0)
        ++count_;
    page.bytes[offset] = value;
    page.lines[offset] = line;
}

uint8_t MemoryImage::At(uint32_t address) const
{
    const Page* page = PageOf(address);
    return page == nullptr ? 0xFF : page->bytes[address % PageSize];
}

uint32_t MemoryImage::LineOf(uint32_t address) const
{
    const Page* page = PageOf(address);
    return page == nullptr ? 0 : page->lines[address % PageSize];
}

std::vector<MemoryImage::Run> MemoryImage::Runs() const
{
    // The pages are visited in address order, so each stretch is added at the end of the set, and
    // the set joins a stretch that ends at a page's edge to the one that goes on in the next page.
    AddressRanges held;
    for (const auto& [first, page] : pages_) {
        for (uint32_t offset = 0; offset < PageSize;) {
            if (page.lines[offset] == 0) {
                ++offset;
                continue;
            }
            const uint32_t start = offset;
            while (offset < PageSize && page.lines[offset] != 0)
                ++offset;
            held.Add(first + start, offset - start);
        }
    }
    std::vector<Run> runs;
    runs.reserve(held.Ranges().size());
    for (const AddressRanges::Range& range : held.Ranges())
        runs.push_back({range.first, static_cast<uint32_t>(range.end - range.first)});
    return runs;
}

std::array<uint8_t, 32> MemoryImage::VectorPassword() const
{
    std::array<uint8_t, 32> password{};
    for (uint32_t i = 0; i < password.size(); ++i)
        password[i] = At(VectorStart + i);
    return password;
}

}  // namespace vantor::imagecheck
