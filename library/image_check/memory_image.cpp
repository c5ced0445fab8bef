#include "memory_image.h"

namespace vantor::imagecheck {

namespace {
constexpr uint32_t VectorStart = 0xFFE0;
}

MemoryImage::MemoryImage() : bytes_(AddressLimit, 0xFF), line_(AddressLimit, 0) {}

void MemoryImage::Set(uint32_t address, uint8_t value, uint32_t line)
{
    if (line_[address] == 0)
        ++count_;
    bytes_[address] = value;
    line_[address] = line;
}

std::vector<MemoryImage::Run> MemoryImage::Runs() const
{
    std::vector<Run> runs;
    for (uint32_t address = 0; address < AddressLimit;) {
        if (!Has(address)) {
            ++address;
            continue;
        }
        const uint32_t start = address;
        while (address < AddressLimit && Has(address))
            ++address;
        runs.push_back({start, address - start});
    }
    return runs;
}

std::array<uint8_t, 32> MemoryImage::VectorPassword() const
{
    std::array<uint8_t, 32> password{};
    for (uint32_t i = 0; i < password.size(); ++i)
        password[i] = bytes_[VectorStart + i];  // 0xFF where the image holds nothing
    return password;
}

}  // namespace vantor::imagecheck
