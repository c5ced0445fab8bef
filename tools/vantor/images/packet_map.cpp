#include "images/packet_map.h"

#include <algorithm>
#include <vector>

#include "image_check/memory_areas.h"
#include "output/hex_text.h"

namespace vantor::cli {

namespace {

using imagecheck::MemoryImage;

// Below the information memory every part of these families has its peripheral registers and
// then its bootstrap loader's own memory (SLAU208, SLAU367, SLAU445 "Memory Organization"): there,
// but no place for an image's bytes.
constexpr AddressSpan Peripherals{0x0000, 0x0FFF};
constexpr AddressSpan LoaderMemory{0x1000, 0x17FF};

enum Kind { NoMemory, PeripheralRegisters, Loader, Descriptor, Ram, LockedInfoA, KindCount };

std::string SpanText(const AddressSpan& span)
{
    return Hex4(span.first) + "-" + Hex4(span.last);
}

void Add(std::vector<MemoryImage::Run>& runs, uint32_t address)
{
    if (!runs.empty() && runs.back().address + runs.back().length == address)
        ++runs.back().length;
    else
        runs.push_back({address, 1});
}

}  // namespace

std::string PacketMapRefusal(const MemoryImage& image, const PacketPartMemory& part, bool infoAUnlocked,
                             imagecheck::PartUse use)
{
    const bool writes = use == imagecheck::PartUse::Write;
    std::vector<MemoryImage::Run> found[KindCount];
    for (const MemoryImage::Run& run : image.Runs()) {
        for (uint64_t at = run.address; at < uint64_t{run.address} + run.length; ++at) {
            const auto address = static_cast<uint32_t>(at);
            if (Peripherals.Holds(address)) {
                if (writes)
                    Add(found[PeripheralRegisters], address);
            } else if (part.loader.Holds(address)) {
                if (writes)
                    Add(found[Loader], address);
            } else if (part.descriptor.Holds(address)) {
                if (writes)
                    Add(found[Descriptor], address);
            } else if (!part.infoA.Empty() && part.infoA.Holds(address)) {
                if (writes && !infoAUnlocked)
                    Add(found[LockedInfoA], address);
            } else if (part.ram.Holds(address)) {
                if (writes)
                    Add(found[Ram], address);
            } else if (!part.info.Holds(address) && !part.main.Holds(address)) {
                Add(found[NoMemory], address);
            }
        }
    }
    const std::string name = part.name;
    const std::string texts[KindCount] = {
        "where the " + name + " has no memory",
        "in the " + name + "'s peripheral registers (" + SpanText(Peripherals) + "), which hold no program",
        "in the " + name + "'s bootstrap loader (" + SpanText(part.loader) + ")",
        "in the " + name + "'s device descriptor (" + SpanText(part.descriptor) + ", written at the factory)",
        "in the " + name + "'s RAM (" + SpanText(part.ram) + "), which keeps nothing at power-off",
        "in the " + name + "'s information segment A (" + SpanText(part.infoA) +
            ", calibration data), which its loader keeps locked: --unlock-info-a writes it",
    };
    std::string refusal;
    for (int kind = 0; kind < KindCount; ++kind) {
        if (found[kind].empty())
            continue;
        refusal += (refusal.empty() ? "the image has bytes at " : "; at ") + imagecheck::RangeList(found[kind]) + " " +
                   texts[kind];
    }
    return refusal;
}

std::string PacketFamilyRefusal(const MemoryImage& image)
{
    std::vector<MemoryImage::Run> found[2];
    for (const MemoryImage::Run& run : image.Runs())
        for (uint64_t at = run.address; at < uint64_t{run.address} + run.length; ++at) {
            const auto address = static_cast<uint32_t>(at);
            if (Peripherals.Holds(address))
                Add(found[0], address);
            else if (LoaderMemory.Holds(address))
                Add(found[1], address);
        }
    std::string refusal;
    if (!found[0].empty())
        refusal = "the image has bytes at " + imagecheck::RangeList(found[0]) +
                  " in the peripheral registers (0000-0FFF) of every 5xx/6xx and FRxx part, which hold no program";
    if (!found[1].empty())
        refusal += (refusal.empty() ? "the image has bytes at " : "; at ") + imagecheck::RangeList(found[1]) +
                   " in the bootstrap loader's memory (1000-17FF) of every 5xx/6xx and FRxx part";
    return refusal;
}

}  // namespace vantor::cli
