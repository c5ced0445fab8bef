#include "vantor_sim/identification.h"

#include <array>

namespace vantor::sim {

namespace {

constexpr uint8_t AnswerByte0 = 0x08;
constexpr uint8_t AnswerByte1 = 0x78;  // 'x'
// Plausible corruptions: one flipped bit each.
constexpr uint8_t WrongByte0 = 0x09;
constexpr uint8_t WrongByte1 = 0x58;  // 'X'

struct FaultNameEntry {
    IdentificationFault fault;
    std::string_view name;
};

constexpr std::array FaultNames{
    FaultNameEntry{IdentificationFault::None, "none"},
    FaultNameEntry{IdentificationFault::NoAnswer, "no-answer"},
    FaultNameEntry{IdentificationFault::ShortAnswer, "short-answer"},
    FaultNameEntry{IdentificationFault::WrongFirstByte, "wrong-first-byte"},
    FaultNameEntry{IdentificationFault::WrongSecondByte, "wrong-second-byte"},
    FaultNameEntry{IdentificationFault::WrongFirstBytes, "wrong-first-bytes"},
    FaultNameEntry{IdentificationFault::BadCheckByte, "bad-check-byte"},
};

constexpr std::array Faults{
    IdentificationFault::None,           IdentificationFault::NoAnswer,        IdentificationFault::ShortAnswer,
    IdentificationFault::WrongFirstByte, IdentificationFault::WrongSecondByte, IdentificationFault::WrongFirstBytes,
    IdentificationFault::BadCheckByte,
};

// The byte that brings the sum of the first eight to 0 modulo 256.
uint8_t CheckByte(const std::vector<uint8_t>& answer)
{
    uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < IdentificationAnswerLength; ++i)
        sum = static_cast<uint8_t>(sum + answer[i]);
    return static_cast<uint8_t>(0x100 - sum);
}

}  // namespace

std::vector<uint8_t> IdentificationAnswer(const AdapterIdentity& identity, IdentificationFault fault)
{
    if (fault == IdentificationFault::NoAnswer)
        return {};
    std::vector<uint8_t> answer{
        AnswerByte0,
        AnswerByte1,
        identity.versionMinor,
        identity.versionMajor,
        static_cast<uint8_t>(identity.serialNumber),
        static_cast<uint8_t>(identity.serialNumber >> 8),
        static_cast<uint8_t>(identity.serialNumber >> 16),
        static_cast<uint8_t>(identity.serialNumber >> 24),
        0,
    };
    if (fault == IdentificationFault::WrongFirstByte || fault == IdentificationFault::WrongFirstBytes)
        answer[0] = WrongByte0;
    if (fault == IdentificationFault::WrongSecondByte || fault == IdentificationFault::WrongFirstBytes)
        answer[1] = WrongByte1;
    answer[8] = CheckByte(answer);
    if (fault == IdentificationFault::BadCheckByte)
        answer[8] = static_cast<uint8_t>(answer[8] + 1);
    if (fault == IdentificationFault::ShortAnswer)
        answer.pop_back();
    return answer;
}

std::string_view FaultName(IdentificationFault fault)
{
    for (const FaultNameEntry& entry : FaultNames)
        if (entry.fault == fault)
            return entry.name;
    return "?";
}

std::optional<IdentificationFault> ParseFault(std::string_view name)
{
    for (const FaultNameEntry& entry : FaultNames)
        if (entry.name == name)
            return entry.fault;
    return std::nullopt;
}

std::span<const IdentificationFault> AllFaults()
{
    return Faults;
}

}  // namespace vantor::sim
