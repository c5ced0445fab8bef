#include "image_check/memory_areas.h"

#include <algorithm>

#include "image_check/display_text.h"

namespace vantor::imagecheck {

namespace {

using Run = MemoryImage::Run;

// One past the last address there is.
constexpr uint64_t AddressSpaceEnd = uint64_t{1} << 32;

// The parts of the runs that lie in [first, end). The ends are 64-bit: a run may end at 2^32.
std::vector<Run> Within(const std::vector<Run>& runs, uint32_t first, uint64_t end)
{
    std::vector<Run> parts;
    for (const Run& run : runs) {
        const uint32_t from = std::max(run.address, first);
        const uint64_t to = std::min(uint64_t{run.address} + run.length, end);
        if (from < to)
            parts.push_back({from, static_cast<uint32_t>(to - from)});
    }
    return parts;
}

// "in RAM at 0220-02E1, in the boot ROM at 0C00": each kind of place that holds bytes.
std::string Places(const VolatileBytes& bytes)
{
    std::string text;
    auto add = [&](const std::vector<Run>& runs, const char* place) {
        if (!runs.empty())
            text += (text.empty() ? "" : ", ") + std::string("in ") + place + " at " + RangeList(runs);
    };
    add(bytes.peripherals, "the peripheral registers");
    add(bytes.ram, "RAM");
    add(bytes.bootRom, "the boot ROM");
    return text;
}

}  // namespace

VolatileBytes VolatileBytesOf(const MemoryImage& image)
{
    const std::vector<Run> runs = image.Runs();
    return {Within(runs, 0, RamStart), Within(runs, RamStart, BootRomStart),
            Within(runs, BootRomStart, FlashAreaStart)};
}

std::vector<Run> FlashRunsOf(const MemoryImage& image)
{
    // Bytes above FFFF too (flash, on parts with 20-bit addresses): a program for RAM that carried
    // some would otherwise pass unseen.
    return Within(image.Runs(), FlashAreaStart, AddressSpaceEnd);
}

std::string RangeList(const std::vector<Run>& runs)
{
    std::string text;
    for (const Run& run : runs) {
        text += text.empty() ? "" : ", ";
        text += Hex4(run.address);
        if (run.length > 1)
            text += "-" + Hex4(run.address + run.length - 1);
    }
    return text;
}

std::string NotKeptRefusal(const MemoryImage& image)
{
    const VolatileBytes bytes = VolatileBytesOf(image);
    if (bytes.Empty())
        return {};
    const std::vector<Run> flash = FlashRunsOf(image);
    if (flash.empty())
        return "bytes " + Places(bytes) + ": a board keeps nothing there after power-off";
    // Writing it all would end in a board that holds the flash part only, reported as the image.
    return "bytes " + Places(bytes) + " beside flash at " + RangeList(flash) + ": a board keeps nothing below " +
           Hex4(FlashAreaStart) + " after power-off, so it would not hold this image";
}

std::string RamProgramRefusal(const MemoryImage& image)
{
    const VolatileBytes bytes = VolatileBytesOf(image);
    std::vector<std::string> outside;
    auto add = [&](const std::vector<Run>& runs, const char* what) {
        if (!runs.empty())
            outside.push_back(RangeList(runs) + " (" + what + ")");
    };
    add(bytes.peripherals, "peripheral registers");
    add(Within(bytes.ram, RamStart, LoaderStackEnd), "the bootstrap loader's stack while it writes");
    add(bytes.bootRom, "boot ROM");
    add(FlashRunsOf(image), "flash");
    if (outside.empty())
        return {};
    std::string text = "bytes at ";
    for (size_t i = 0; i < outside.size(); ++i)
        text += (i == 0 ? "" : "; ") + outside[i];
    return text + ": a program for RAM lies in " + Hex4(LoaderStackEnd) + "-" + Hex4(BootRomStart - 1);
}

StartChoice ChooseRamStart(const MemoryImage& image, std::optional<uint32_t> startRecord, std::optional<uint32_t> given,
                           const std::string& givenName)
{
    StartChoice choice;
    if (startRecord && given && *startRecord != *given) {
        choice.error = "the image's start record says " + Hex4(*startRecord) + " but " + givenName + " says " +
                       Hex4(*given) + ": give the one that is meant";
        return choice;
    }
    const std::vector<Run> runs = image.Runs();
    if (startRecord) {
        choice = {*startRecord, "the image's start record", {}};
    } else if (given) {
        choice = {*given, givenName, {}};
    } else if (!runs.empty()) {
        choice = {runs.front().address, "the image's lowest address", {}};
    }
    if (choice.address % 2 != 0)
        choice.error = "start address " + Hex4(choice.address) + " (" + choice.origin +
                       ") is odd: MSP430 code starts at even addresses";
    else if (!image.Has(choice.address))
        choice.error = "start address " + Hex4(choice.address) + " (" + choice.origin +
                       ") holds no byte of the image (" + RangeList(runs) + ")";
    return choice;
}

}  // namespace vantor::imagecheck
