// Faults the simulated bootstrap loaders can be made to show, each aimed at one of the host's checks.
// Syncs, frames and read answers are counted from 1 over the target's life (see Msp430Statistics),
// so a test can aim at "the next frame" by taking the count it has seen plus one. The packet loader
// of the 5xx/6xx and FRxx parts (Bsl5Target) takes the same faults with its packets for frames and
// its data answers for read answers, and a few of its own; sim/README.md lists what each means there.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantor::sim {

// What goes wrong with a read answer (0x80, second byte, L1, L2, data, CKL, CKH).
enum class ReadFault : uint8_t {
    None,
    WrongHeader,  // the first byte is 0x81
    WrongL1,      // L1 is one more than the count
    WrongL2,      // L2 is one more than the count
    Short,        // the last byte (CKH) is never sent
    CorruptData,  // the data byte at offset count / 2 has its lowest bit inverted
    BadChecksum,  // CKL inverted
};

// "none", "wrong-header", "wrong-l1", "wrong-l2", "short", "corrupt-data", "bad-checksum".
std::string_view ReadFaultName(ReadFault fault);
std::optional<ReadFault> ParseReadFault(std::string_view name);
std::span<const ReadFault> AllReadFaults();

// Alters a complete read answer as the fault says.
void ApplyReadFault(ReadFault fault, std::vector<uint8_t>& answer);

struct BslFaults {
    // The n-th frame is not carried out but answered with refuseByte (0 = never).
    uint64_t refuseFrame = 0;
    uint8_t refuseByte = 0xA0;
    // The n-th sync is answered with syncByte instead of 0x90, and the loader stays unsynchronised
    // (0 = never).
    uint64_t wrongSync = 0;
    uint8_t syncByte = 0xFF;
    // Read answers are altered: the n-th one only, or every one when readFaultAt is 0.
    ReadFault readFault = ReadFault::None;
    uint64_t readFaultAt = 0;
    // Answers nothing at all: to no sync and no frame.
    bool silent = false;
    // From the n-th frame on, that frame and everything after it (syncs too) go unanswered and
    // undone (0 = never).
    uint64_t silentFromFrame = 0;
    // The change baud rate command is acknowledged but the loader keeps listening at its old rate,
    // as a loader whose clock the command's values do not move would.
    bool ignoreRateChange = false;
    // The answer to the n-th frame, or every answer (syncs included) when delayFrame is 0, leaves
    // this much later; holds in fast mode too.
    std::chrono::milliseconds delay{0};
    uint64_t delayFrame = 0;

    // The packet loader only. The n-th packet is acknowledged, not carried out, and answered with
    // message refuseMessage (0 = never).
    uint64_t refuseMessageAt = 0;
    uint8_t refuseMessage = 0x04;
    // The change baud rate command is answered 56 (unknown baud rate) whatever its code.
    bool refuseRateChange = false;
    // Every erase (mass erase, erase segment, a wrong password's) keeps the part silent this long,
    // fast mode too, before its answer if it gives one; on the FRAM parts in place of their pause.
    std::chrono::milliseconds erasePause{0};
};

// A read fault applied to a data answer of the packet loader (80 NL NH 3A data CKL CKH): the header,
// NL or NH one more, the last byte left out, the data byte at offset count / 2 with its lowest bit
// inverted, CKL inverted.
void ApplyPacketFault(ReadFault fault, std::vector<uint8_t>& answer);

}  // namespace vantor::sim
