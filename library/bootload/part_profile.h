// What differs by loader family, part and loader version, as data: the engine reads its memory
// map, limits, time-outs, erase rules, commands and rate tables from here and nowhere else. The
// simulator keeps the same facts from the target's side (sim/msp430_profile.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vantor {

// The clock settings the change baud rate command carries for one rate.
struct RateSetting {
    uint32_t baud;
    uint8_t d1;
    uint8_t d2;
    uint8_t d3;
};
using RateTable = std::array<RateSetting, 3>;

// Loader versions from..until (until not included), in the loader's own major.minor byte pair.
struct VersionSpan {
    uint16_t from;
    uint16_t until;
    bool Holds(uint16_t version) const { return version >= from && version < until; }
};

// A group of parts of a family, told by the first characters of the processor type.
struct PartGroup {
    const char* typePrefix;
    const RateTable* rates;      // none where the rates are not known
    uint32_t massErases;         // mass erase frames its cumulative mass erase time needs
    uint32_t infoSegmentSize;    // 0: the family's
    uint32_t lockedInfoSegment;  // the information segment a segment erase leaves alone; 0: none
    uint32_t memoryEnd;          // one past its highest address (0x10000: nothing above 64 KB)
};

// The part and loader a family's processor information names.
struct PartIdentity {
    std::string processorType;  // "F149", "F2274", "F413"
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
};

// A rate of the packet loaders' change baud rate command and the code it carries for it.
struct PacketRate {
    uint32_t baud;
    uint8_t code;
};

// What the packet loaders (5xx/6xx and FRxx) differ in beside the memory map.
struct PacketLoaderFacts {
    uint32_t commands;    // the requests its loader takes: bits 1 << LoaderCommand
    uint32_t bufferSize;  // the core command bytes its buffer takes, until the loader tells its own
    // Whether every part of the family answers a mass erase with a message; where not, some
    // parts send the acknowledge alone, and a message that does come is still read and judged.
    bool massEraseAnswers;
    // Whether the part's CPU stalls while its flash programs, so that its loader hears nothing
    // then: a write must wait for the loader's message before the next packet goes.
    bool deafWhileProgramming;
    std::span<const PacketRate> rates;  // slowest first
};

// One loader family: what its loader reaches and how long it takes.
struct LoaderFamily {
    const char* name;
    uint32_t addressLimit;     // one past the highest address its commands reach
    uint32_t passwordAddress;  // the password is the bytes from here
    uint32_t passwordSize;
    uint32_t wordAccessStart;  // from here up memory is reached in 16-bit words
    uint32_t flashStart;       // below lie peripherals, RAM and the boot ROM
    uint32_t mainStart;        // the information memory from flashStart, the main memory from here up
    uint32_t mainSegmentSize;  // what one segment erase clears, aligned to its size
    uint32_t infoSegmentSize;  // likewise in the information memory, unless the part group says otherwise
    uint32_t bootRomStart;     // the loader's own ROM: a jump into it runs no program
    uint32_t bootRomEnd;
    uint32_t processorInfoAddress;  // the processor information: type and loader version
    uint32_t processorInfoSize;
    PartIdentity (*identify)(std::span<const uint8_t> processorInfo);  // reads that block
    uint32_t maxWordWrite;                                             // the largest even write and read frames
    uint32_t maxWordRead;
    uint32_t maxEraseCheckLength;  // the largest range one erase check covers, kept even
    uint32_t ackTimeoutMs;         // an answer to any frame
    uint32_t massEraseExtraMs;     // on top, for a mass erase, and for an erase of the main memory
    uint32_t segmentEraseExtraMs;  // on top, for a segment erase
    uint32_t eraseCheckExtraMs;    // on top, for an erase check
    uint32_t mostMassErases;       // the most mass erase frames any part of the family needs
    // How long a part that erases itself without a message (the packet loaders' FRAM parts: a
    // mass erase, a wrong password) stays deaf: the whole wait for its message, after which the
    // next packet is heard. 0: every erase of the family answers when it is done.
    uint32_t silentEraseMs;
    VersionSpan onlineVerification;
    VersionSpan eraseCheck;
    VersionSpan changeBaudRate;
    VersionSpan setMemoryOffset;       // the command that reaches memory above 64 KB
    std::span<const PartGroup> parts;  // matched in order, first match wins
    const PacketLoaderFacts* packet;   // the packet loaders' facts; none for the ROM loader
};

// What the engine knows of the part it talks to: the family always, the part and its loader's
// abilities once the processor information has been read.
struct PartProfile {
    const LoaderFamily* family = nullptr;
    const PartGroup* part = nullptr;  // none while, or where, the part is not known
    bool versionKnown = false;
    uint16_t version = 0;
    bool needsPatch = false;  // the loader needs the patch before memory reads and writes
    bool verifiesWrites = false;
    bool hasEraseCheck = false;
    bool hasChangeBaudRate = false;
    uint32_t massErases = 1;         // mass erase frames the part needs
    uint32_t infoSegmentSize = 0;    // the family's, or the part group's where it says otherwise
    uint32_t lockedInfoSegment = 0;  // 0: none, or none known while the part is not
    const RateTable* rates = nullptr;
    bool hasMemoryOffset = false;  // the loader has the set memory offset command
    // One past the highest address reached: the family's limit, unless the loader has the
    // set memory offset command and the part's memory goes on above it.
    uint32_t reachEnd = 0x10000;
};

// The ROM bootstrap loader of the F1xx, F2xx and F4xx families.
extern const LoaderFamily RomLoaderFamily;
// The packet loaders: the flash loader of the 5xx and 6xx families, the FRAM loader of the FRxx.
extern const LoaderFamily Flash5xxLoaderFamily;
extern const LoaderFamily FramLoaderFamily;

// The profile from what the loader told: the processor type ("F149", "F2274", "F413"; empty
// while unknown) and the loader version bytes (0.0 while unknown).
PartProfile ProfileFor(const LoaderFamily& family, const std::string& processorType, uint8_t major, uint8_t minor);

}  // namespace vantor
