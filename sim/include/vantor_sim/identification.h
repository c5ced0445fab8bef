// The adapter's identification answer and the faults it can be made to show.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantor::sim {

struct AdapterIdentity {
    uint8_t versionMajor = 2;
    uint8_t versionMinor = 3;
    uint32_t serialNumber = 12345678;
};

// Every wrong-byte fault keeps the check byte right for the bytes actually sent, so that each fault
// is caught by exactly one of the host's checks.
enum class IdentificationFault {
    None,
    NoAnswer,         // "L" is not answered at all
    ShortAnswer,      // the first 8 of the 9 bytes
    WrongFirstByte,   // byte 0 is 0x09 instead of 0x08
    WrongSecondByte,  // byte 1 is 0x58 ('X') instead of 0x78 ('x')
    WrongFirstBytes,  // both of the above
    BadCheckByte,     // the nine bytes sum to 1 modulo 256
};

constexpr std::size_t IdentificationAnswerLength = 9;

// The bytes the adapter sends for "L": 0x08, 0x78, version minor, version major, serial number
// little-endian, a check byte making the sum of all nine 0 modulo 256; altered by the fault.
std::vector<uint8_t> IdentificationAnswer(const AdapterIdentity& identity, IdentificationFault fault);

// The fault's command-line name ("none", "no-answer", "short-answer", "wrong-first-byte",
// "wrong-second-byte", "wrong-first-bytes", "bad-check-byte").
std::string_view FaultName(IdentificationFault fault);
// The fault of that name, or nothing for an unknown name.
std::optional<IdentificationFault> ParseFault(std::string_view name);
std::span<const IdentificationFault> AllFaults();

}  // namespace vantor::sim
