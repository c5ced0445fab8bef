// A set of target addresses kept as sorted, disjoint ranges: which bytes a session has written,
// which bytes an image holds. Addresses are 32 bits wide; a range may end at 2^32.
#pragma once

#include <cstdint>
#include <vector>

namespace vantor {

class AddressRanges {
public:
    // The addresses first to end - 1; end is one past the last, up to 2^32.
    struct Range {
        uint32_t first;
        uint64_t end;
        bool operator==(const Range&) const = default;
    };

    // Adds the size addresses from first (none when size is 0); touching or overlapping ranges
    // become one, so that Ranges() lists each stretch once.
    void Add(uint32_t first, uint64_t size);
    bool Contains(uint32_t address) const;
    // Whether any address of the size addresses from first is in the set.
    bool Overlaps(uint32_t first, uint64_t size) const;
    void Clear() { ranges_.clear(); }
    bool Empty() const { return ranges_.empty(); }
    // The stretches in address order, none touching another.
    const std::vector<Range>& Ranges() const { return ranges_; }

private:
    std::vector<Range> ranges_;
};

}  // namespace vantor
