// The checksum of the packet loaders (5xx/6xx and FRxx): CRC-16-CCITT as the parts' own CRC
// module computes it, polynomial 0x1021, seed 0xFFFF, most significant bit first, no final XOR.
// TI's bootloader user's guide (SLAU319, chapter 3, the UART data packet: "CKL, CKH") computes it
// over the core command alone, not over the 0x80 header and the length bytes, and the packet
// carries it low byte first. The loader's CRC check command answers the same CRC of memory.
#pragma once

#include <cstdint>
#include <span>

namespace vantor {

constexpr uint16_t BslCrcSeed = 0xFFFF;

// The CRC of bytes, continued from crc (the seed for a fresh one).
uint16_t BslCrc16(std::span<const uint8_t> bytes, uint16_t crc = BslCrcSeed);

}  // namespace vantor
