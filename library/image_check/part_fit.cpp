#include "image_check/part_fit.h"

#include <algorithm>
#include <vector>

#include "image_check/display_text.h"
#include "image_check/memory_areas.h"

namespace vantor::imagecheck {

namespace {

using Run = MemoryImage::Run;

// The parts of the runs inside the span.
std::vector<Run> Inside(const std::vector<Run>& runs, AddressSpan span)
{
    std::vector<Run> parts;
    if (span.Empty())
        return parts;
    for (const Run& run : runs) {
        const uint64_t from = std::max<uint64_t>(run.address, span.first);
        const uint64_t to = std::min<uint64_t>(uint64_t{run.address} + run.length, uint64_t{span.last} + 1);
        if (from < to)
            parts.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to - from)});
    }
    return parts;
}

// The parts of the runs outside every span.
std::vector<Run> Outside(const std::vector<Run>& runs, std::vector<AddressSpan> spans)
{
    std::erase_if(spans, [](AddressSpan span) { return span.Empty(); });
    std::sort(spans.begin(), spans.end(), [](AddressSpan a, AddressSpan b) { return a.first < b.first; });
    std::vector<Run> parts;
    for (const Run& run : runs) {
        uint64_t from = run.address;
        const uint64_t end = uint64_t{run.address} + run.length;
        for (const AddressSpan span : spans) {
            if (from >= end)
                break;
            if (uint64_t{span.last} + 1 <= from)
                continue;
            if (span.first > from)
                parts.push_back(
                    {static_cast<uint32_t>(from), static_cast<uint32_t>(std::min<uint64_t>(span.first, end) - from)});
            from = std::max<uint64_t>(from, uint64_t{span.last} + 1);
        }
        if (from < end)
            parts.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(end - from)});
    }
    return parts;
}

}  // namespace

bool TouchesLockedSegment(const MemoryImage& image, const PartMemory& part)
{
    return part.infoALocked && !Inside(image.Runs(), InfoSegmentASpan).empty();
}

std::string PartRefusal(const MemoryImage& image, const PartMemory& part, const std::string& partName, PartUse use,
                        const std::vector<uint8_t>* segmentA)
{
    const std::vector<Run> runs = image.Runs();
    std::vector<std::string> clauses;
    // The boot ROM is the part's too: it is refused below for writing, and compared like memory.
    const std::vector<Run> absent =
        Outside(runs, {PeripheralSpan, part.ram, part.ramMirror, BootRomSpan, InfoSpan, part.main});
    if (!absent.empty())
        clauses.push_back(RangeList(absent) + " where the " + partName + " has no memory");
    if (use == PartUse::Write) {
        if (const auto rom = Inside(runs, BootRomSpan); !rom.empty())
            clauses.push_back(RangeList(rom) + " in the boot ROM (" + Hex4(BootRomSpan.first) + "-" +
                              Hex4(BootRomSpan.last) + "), which holds the bootstrap loader and takes no writes");
        if (part.infoALocked && segmentA != nullptr && segmentA->size() == InfoSegmentASpan.Size()) {
            std::vector<Run> changed;
            for (const Run& run : Inside(runs, InfoSegmentASpan))
                for (uint32_t a = run.address; a < run.address + run.length; ++a) {
                    if (image.At(a) == (*segmentA)[a - InfoSegmentASpan.first])
                        continue;
                    if (!changed.empty() && changed.back().address + changed.back().length == a)
                        ++changed.back().length;
                    else
                        changed.push_back({a, 1});
                }
            if (!changed.empty())
                clauses.push_back(RangeList(changed) + " in information segment A, which the " + partName +
                                  " keeps locked (its calibration data): they differ from what it holds there, and "
                                  "the loader cannot change them");
        }
    }
    if (clauses.empty())
        return {};
    std::string text = "the image has bytes at ";
    for (size_t i = 0; i < clauses.size(); ++i)
        text += (i == 0 ? "" : "; bytes at ") + clauses[i];
    return text;
}

}  // namespace vantor::imagecheck
