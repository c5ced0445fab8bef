// Where an image's bytes lie in the memory map of the F1xx, F2xx and F4xx parts, as far as it is
// the same on every one of them and so can be told before the part is known: only flash keeps
// what is written through the bootstrap loader once the supply goes off.
//
// Below 0x1000 the map is the same on all of these parts (TI's family user's guides, the memory
// organisation chapter; SLAU319 section 5 for the boot ROM at 0C00h): peripheral registers at
// 0000-01FF, RAM from 0200 (or nothing, on the smaller parts) up to the boot ROM at 0C00-0FFF.
// None of it keeps a program. Parts with RAM above 0x1100 as well (F161x: 1100-38FF) are not
// told apart here: their RAM bytes look like flash until the part is known, which is for later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image_check/memory_image.h"

namespace vantor::imagecheck {

inline constexpr uint32_t RamStart = 0x0200;
inline constexpr uint32_t BootRomStart = 0x0C00;
inline constexpr uint32_t FlashAreaStart = 0x1000;  // information memory, then main flash

// The image's bytes below FlashAreaStart, by what lies there on every part.
struct VolatileBytes {
    std::vector<MemoryImage::Run> peripherals;  // 0000-01FF
    std::vector<MemoryImage::Run> ram;          // 0200-0BFF
    std::vector<MemoryImage::Run> bootRom;      // 0C00-0FFF
    bool Empty() const { return peripherals.empty() && ram.empty() && bootRom.empty(); }
};
VolatileBytes VolatileBytesOf(const MemoryImage& image);

// The image's stretches at FlashAreaStart and above.
std::vector<MemoryImage::Run> FlashRunsOf(const MemoryImage& image);

// "0220-02E1, 0300": each stretch with its first and last address, a single byte as one address.
std::string RangeList(const std::vector<MemoryImage::Run>& runs);

// For a command that leaves the image on the board (programs it): empty when every byte lies
// where a board keeps it, else the refusal, naming each range, such as "bytes in RAM at
// 0220-02E1: a board keeps nothing there after power-off". An image that mixes flash and RAM is
// refused too: programming its flash part alone would not leave the image on the board.
std::string NotKeptRefusal(const MemoryImage& image);

// The bootstrap loader's own stack while it runs: SLAU319 section 5, the device tables ("RAM stack
// used: 0200h to 0219h"). Bytes written there would be overwritten by the loader or crash it.
inline constexpr uint32_t LoaderStackEnd = 0x021A;

// For loading a program into RAM and starting it: empty when every byte lies in RAM above the
// loader's stack, else the refusal naming each range outside it.
std::string RamProgramRefusal(const MemoryImage& image);

// The address a RAM program starts at, and where that address came from.
struct StartChoice {
    uint32_t address = 0;
    std::string origin;  // "the image's start record", "--start", "the image's lowest address"
    std::string error;   // empty when the choice can be used
};
// The image's start record where it has one, else the address given, else the image's lowest
// address; refused when the record and the given address differ, or when the address is odd or
// holds no byte of the image. givenName names the given address in the texts ("--start").
StartChoice ChooseRamStart(const MemoryImage& image, std::optional<uint32_t> startRecord, std::optional<uint32_t> given,
                           const std::string& givenName);

}  // namespace vantor::imagecheck
