#include "images/packet_map.h"

#include <algorithm>
#include <vector>

#include "image_check/memory_areas.h"
#include "output/hex_text.h"

namespace vantor::cli {

namespace {

using imagecheck::MemoryImage;

// Peripheral registers below the loader's memory on every part of these families (SLAU208,
// SLAU367, SLAU445 "Memory Organization"): there, but not what an image is for; the command's own
// check of bytes not kept refuses them.
constexpr AddressSpan Peripherals{0x0000, 0x0FFF};

enum Kind { NoMemory, Loader, Descriptor, Ram, LockedInfoA, KindCount };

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
            if (part.loader.Holds(address)) {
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
            } else if (!part.info.Holds(address) && !part.main.Holds(address) && !Peripherals.Holds(address)) {
                Add(found[NoMemory], address);
            }
        }
    }
    const std::string name = part.name;
    const std::string texts[KindCount] = {
        "where the " + name + " has no memory",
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

}  // namespace vantor::cli
