// The image against a part's map: arbitrary bytes make an image (stretches anywhere in the 32-bit
// address space), a part of the table or a chip ID group, a use, and what segment A holds. The
// refusal must be exactly what a byte-by-byte reading of the map gives: every range named, in
// order, under the right clause. No input may crash or overrun.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bootload/part_memory.h"
#include "image_check/memory_areas.h"
#include "image_check/part_fit.h"

namespace {

using vantor::AddressSpan;
using vantor::PartMemory;
using vantor::imagecheck::MemoryImage;
using vantor::imagecheck::PartUse;
using Run = MemoryImage::Run;

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return More() ? data_[at_++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Add(std::vector<Run>& runs, uint32_t address)
{
    if (!runs.empty() && uint64_t{runs.back().address} + runs.back().length == address)
        ++runs.back().length;
    else
        runs.push_back({address, 1});
}

bool In(AddressSpan span, uint32_t address)
{
    return !span.Empty() && span.Holds(address);
}

// The refusal as one byte at a time reads the map.
std::string Expected(const MemoryImage& image, const PartMemory& part, const std::string& name, PartUse use,
                     const std::vector<uint8_t>* segmentA)
{
    std::vector<Run> absent;
    std::vector<Run> rom;
    std::vector<Run> changed;
    for (const Run& run : image.Runs())
        for (uint64_t a = run.address; a < uint64_t{run.address} + run.length; ++a) {
            const auto address = static_cast<uint32_t>(a);
            const bool memory = In(vantor::PeripheralSpan, address) || In(part.ram, address) ||
                                In(part.ramMirror, address) || In(vantor::BootRomSpan, address) ||
                                In(vantor::InfoSpan, address) || In(part.main, address);
            if (!memory)
                Add(absent, address);
            if (use == PartUse::Write && In(vantor::BootRomSpan, address))
                Add(rom, address);
            if (use == PartUse::Write && part.infoALocked && segmentA != nullptr &&
                In(vantor::InfoSegmentASpan, address) &&
                image.At(address) != (*segmentA)[address - vantor::InfoSegmentASpan.first])
                Add(changed, address);
        }
    std::vector<std::string> clauses;
    if (!absent.empty())
        clauses.push_back(vantor::imagecheck::RangeList(absent) + " where the " + name + " has no memory");
    if (!rom.empty())
        clauses.push_back(vantor::imagecheck::RangeList(rom) +
                          " in the boot ROM (0C00-0FFF), which holds the bootstrap loader and takes no writes");
    if (!changed.empty())
        clauses.push_back(vantor::imagecheck::RangeList(changed) + " in information segment A, which the " + name +
                          " keeps locked (its calibration data): they differ from what it holds there, and the "
                          "loader cannot change them");
    std::string text;
    for (size_t i = 0; i < clauses.size(); ++i)
        text += (i == 0 ? "the image has bytes at " : "; bytes at ") + clauses[i];
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const auto parts = vantor::PartMemories();
    const uint8_t choice = in.Byte();
    std::optional<PartMemory> part;
    if (choice & 0x80) {
        part = vantor::GroupMemory(parts[choice % parts.size()].chipId);
    } else {
        part = parts[choice % parts.size()];
    }
    const PartUse use = (in.Byte() & 1) != 0 ? PartUse::Write : PartUse::Compare;
    std::vector<uint8_t> segmentA;
    const bool readA = (in.Byte() & 1) != 0;
    for (uint32_t i = 0; i < vantor::InfoSegmentASpan.Size(); ++i)
        segmentA.push_back(readA ? in.Byte() : 0);
    // Stretches near the edges of the map, which a few bits of the address pick, or anywhere.
    MemoryImage image;
    constexpr uint32_t Edges[] = {0x0000, 0x0200, 0x0A00, 0x0C00,  0x1000,  0x10C0,  0x1100,
                                  0x2100, 0x8000, 0xFFE0, 0x10000, 0x1FFF0, 0x20000, 0xFFFFFFF0};
    for (int runs = 0; runs < 8 && in.More(); ++runs) {
        const uint32_t word = in.Word();
        const uint32_t address = (word & 0x80000000) != 0 ? word
                                                          : Edges[(word >> 16) % std::size(Edges)] + (word & 0xFF) -
                                                                0x40 * ((word >> 8) & 1);
        const uint32_t length = in.Byte() % 200 + 1;
        const uint8_t value = in.Byte();
        for (uint64_t a = address; a < uint64_t{address} + length && a <= 0xFFFFFFFF; ++a)
            image.Set(static_cast<uint32_t>(a), static_cast<uint8_t>(value + a), 1);
    }
    const std::vector<uint8_t>* a = readA ? &segmentA : nullptr;
    const std::string name = part->name;
    const std::string got = vantor::imagecheck::PartRefusal(image, *part, name, use, a);
    const std::string want = Expected(image, *part, name, use, a);
    if (got != want) {
        std::fprintf(stderr, "refusal\n  %s\nexpected\n  %s\n", got.c_str(), want.c_str());
        std::abort();
    }
    return 0;
}
