#include "image/address_ranges.h"

#include <algorithm>

namespace vantor {

namespace {
// The first range that ends at or after address: the one that holds it, touches it from below, or
// lies above it.
auto FirstEndingFrom(std::vector<AddressRanges::Range>& ranges, uint64_t address)
{
    return std::lower_bound(ranges.begin(), ranges.end(), address,
                            [](const AddressRanges::Range& range, uint64_t value) { return range.end < value; });
}
}  // namespace

void AddressRanges::Add(uint32_t first, uint64_t size)
{
    if (size == 0)
        return;
    uint64_t start = first;
    uint64_t end = std::min<uint64_t>(start + size, uint64_t{1} << 32);
    auto from = FirstEndingFrom(ranges_, start);
    auto to = from;
    // Every range that overlaps or touches [start, end) is taken into the new one.
    while (to != ranges_.end() && to->first <= end) {
        start = std::min<uint64_t>(start, to->first);
        end = std::max(end, to->end);
        ++to;
    }
    from = ranges_.erase(from, to);
    ranges_.insert(from, Range{static_cast<uint32_t>(start), end});
}

bool AddressRanges::Contains(uint32_t address) const
{
    return Overlaps(address, 1);
}

bool AddressRanges::Overlaps(uint32_t first, uint64_t size) const
{
    if (size == 0)
        return false;
    const uint64_t end = uint64_t{first} + size;
    // The first range that ends past first is the only one that can start before end.
    const auto range = std::upper_bound(ranges_.begin(), ranges_.end(), uint64_t{first},
                                        [](uint64_t value, const Range& r) { return value < r.end; });
    return range != ranges_.end() && range->first < end;
}

}  // namespace vantor
