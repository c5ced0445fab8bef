// CRC-16-CCITT a byte at a time through a table of the 256 remainders, built at compile time.
#include "bootload/bsl_crc.h"

#include <array>

namespace vantor {

namespace {
constexpr uint16_t Polynomial = 0x1021;

constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        auto crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ Polynomial : crc << 1);
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> Table = MakeTable();
}  // namespace

uint16_t BslCrc16(std::span<const uint8_t> bytes, uint16_t crc)
{
    for (const uint8_t byte : bytes)
        crc = static_cast<uint16_t>(crc << 8 ^ Table[(crc >> 8 ^ byte) & 0xFF]);
    return crc;
}

}  // namespace vantor
