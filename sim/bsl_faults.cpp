#include "vantor_sim/bsl_faults.h"

#include <array>

namespace vantor::sim {

namespace {
constexpr std::array Faults{ReadFault::None,  ReadFault::WrongHeader, ReadFault::WrongL1,    ReadFault::WrongL2,
                            ReadFault::Short, ReadFault::CorruptData, ReadFault::BadChecksum};
}  // namespace

std::string_view ReadFaultName(ReadFault fault)
{
    switch (fault) {
    case ReadFault::None: return "none";
    case ReadFault::WrongHeader: return "wrong-header";
    case ReadFault::WrongL1: return "wrong-l1";
    case ReadFault::WrongL2: return "wrong-l2";
    case ReadFault::Short: return "short";
    case ReadFault::CorruptData: return "corrupt-data";
    case ReadFault::BadChecksum: return "bad-checksum";
    }
    return "?";
}

std::optional<ReadFault> ParseReadFault(std::string_view name)
{
    for (const ReadFault fault : Faults)
        if (ReadFaultName(fault) == name)
            return fault;
    return std::nullopt;
}

std::span<const ReadFault> AllReadFaults()
{
    return Faults;
}

namespace {

// Both frames carry six bytes around the data (header, two length bytes, one more byte before
// the data, CKL, CKH) and differ only in where their length bytes stand.
void ApplyFault(ReadFault fault, std::vector<uint8_t>& answer, std::size_t firstLength, std::size_t secondLength)
{
    constexpr std::size_t Overhead = 6;
    if (answer.size() < Overhead)
        return;
    const std::size_t count = answer.size() - Overhead;
    switch (fault) {
    case ReadFault::None: return;
    case ReadFault::WrongHeader: answer[0] = 0x81; return;
    case ReadFault::WrongL1: ++answer[firstLength]; return;
    case ReadFault::WrongL2: ++answer[secondLength]; return;
    case ReadFault::Short: answer.pop_back(); return;
    case ReadFault::CorruptData:
        if (count > 0)
            answer[4 + count / 2] ^= 0x01;
        return;
    case ReadFault::BadChecksum: answer[answer.size() - 2] ^= 0xFF; return;
    }
}

}  // namespace

void ApplyReadFault(ReadFault fault, std::vector<uint8_t>& answer)
{
    // header, second byte, L1, L2, data, CKL, CKH
    ApplyFault(fault, answer, 2, 3);
}

void ApplyPacketFault(ReadFault fault, std::vector<uint8_t>& answer)
{
    // header, NL, NH, 3A, data, CKL, CKH
    ApplyFault(fault, answer, 1, 2);
}

}  // namespace vantor::sim
