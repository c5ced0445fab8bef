#include "image_check/memory_image.h"

#include "image/address_ranges.h"

namespace vantor::imagecheck {

namespace {
constexpr uint32_t VectorStart = 0xFFE0;
}

MemoryImage::MemoryImage(const MemoryImage& other) : count_(other.count_)
{
    for (const auto& [first, area] : other.areas_) {
        Area& copy = areas_[first];
        for (size_t index = 0; index < area.size(); ++index)
            if (area[index] != nullptr)
                copy[index] = std::make_unique<Page>(*area[index]);
    }
}

MemoryImage& MemoryImage::operator=(const MemoryImage& other)
{
    if (this != &other)
        *this = MemoryImage(other);
    return *this;
}

const MemoryImage::Page* MemoryImage::PageOf(uint32_t address) const
{
    const auto area = areas_.find(address - address % AreaSize);
    return area == areas_.end() ? nullptr : area->second[address % AreaSize / PageSize].get();
}

void MemoryImage::Set(uint32_t address, uint8_t value, uint32_t line)
{
    std::unique_ptr<Page>& page = areas_[address - address % AreaSize][address % AreaSize / PageSize];
    if (page == nullptr)
        page = std::make_unique<Page>();
    const uint32_t offset = address % PageSize;
    if (page->lines[offset] == 0)
        ++count_;
    page->bytes[offset] = value;
    page->lines[offset] = line;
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
    for (const auto& [areaFirst, area] : areas_) {
        for (uint32_t index = 0; index < area.size(); ++index) {
            if (area[index] == nullptr)
                continue;
            const uint32_t first = areaFirst + index * PageSize;
            const auto& lines = area[index]->lines;
            for (uint32_t offset = 0; offset < PageSize;) {
                if (lines[offset] == 0) {
                    ++offset;
                    continue;
                }
                const uint32_t start = offset;
                while (offset < PageSize && lines[offset] != 0)
                    ++offset;
                held.Add(first + start, offset - start);
            }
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
