#include "image/hex_block.h"

#include <algorithm>
#include <cstring>

#include "platform/format.h"
#include "platform/platform.h"

namespace vantor {

int CHexBlock::Load(const uint8_t* source, uint32_t address, uint32_t length)
{
    address_ = address;
    if (length > MaxLength) {
        CriticalError("Passed too many bytes", "Load");
        return 0;
    }
    if (length > 0)
        std::memcpy(data_, source, length);
    length_ = length;
    return 1;
}

int CHexBlock::GetData(uint8_t* destination, uint32_t destinationSize, uint32_t& copied) const
{
    copied = 0;
    const uint32_t count = std::min(length_, destinationSize);
    if (count > 0)
        std::memcpy(destination, data_, count);
    copied = count;
    return 1;
}

int CHexBlock::Merge(uint8_t* destination, uint32_t windowStart, uint32_t windowLength)
{
    // Unsigned 32-bit arithmetic throughout: the checks below catch the wrap-arounds that a
    // zero length or a range crossing the top of the address space would cause.
    const uint32_t blockEnd = address_ + length_ - 1;
    if (blockEnd < windowStart)
        return 1;
    const uint32_t windowEnd = windowStart + windowLength - 1;
    if (windowEnd < address_)
        return 1;
    const uint32_t start = std::max(address_, windowStart);
    const uint32_t end = std::min(blockEnd, windowEnd);
    if (end < start) {
        CriticalError("Error in buffer math(1)", "Merge");
        return 0;
    }
    const uint32_t count = end - start + 1;
    if (count > windowLength) {
        CriticalError("Error in buffer math(2)", "Merge");
        return 0;
    }
    if (count > length_) {
        CriticalError("Error in buffer math(3)", "Merge");
        return 0;
    }
    uint32_t d = start - windowStart;
    uint32_t s = start - address_;
    for (uint32_t i = 0; i < count; ++i, ++d, ++s) {
        if (d >= windowLength) {
            CriticalError("Error in buffer math(4)", "Merge");
            return 0;
        }
        if (s >= length_) {
            CriticalError("Error in buffer math(5)", "Merge");
            return 0;
        }
        destination[d] = data_[s];
    }
    return 1;
}

int32_t CHexBlock::CompareAddress(const CHexBlock& other) const
{
    const int64_t difference = static_cast<int64_t>(address_) - static_cast<int64_t>(other.address_);
    return static_cast<int32_t>(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX));
}

void CHexBlock::CriticalError(const char* message, const char* operation)
{
    errorText_ = platform::ShowClassCriticalError(ClassName, message, operation);
}

}  // namespace vantor
