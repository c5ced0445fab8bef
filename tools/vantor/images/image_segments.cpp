#include "images/image_segments.h"

#include <algorithm>
#include <optional>

#include "images/image_frames.h"
#include "output/hex_text.h"

namespace vantor::cli {

namespace {

constexpr uint32_t AddressEnd = 0x10000;

std::optional<Segment> SegmentAt(uint32_t address, const VantorFlashSegments& layout)
{
    if (address >= layout.mainStart) {
        const uint32_t aligned = address & ~(layout.mainSegmentSize - 1);
        return Segment{std::max(aligned, layout.mainStart), aligned + layout.mainSegmentSize - 1};
    }
    if (address >= layout.infoStart) {
        const uint32_t first = address - (address - layout.infoStart) % layout.infoSegmentSize;
        return Segment{first, first + layout.infoSegmentSize - 1};
    }
    return std::nullopt;
}

}  // namespace

std::vector<Segment> SegmentsWritten(const imagecheck::MemoryImage& image, uint32_t frameSize,
                                     const VantorFlashSegments& layout)
{
    std::vector<Segment> segments;
    for (const Frame& frame : ImageFrames(image, frameSize)) {
        const uint32_t end = std::min(frame.address + frame.length, AddressEnd);
        for (uint32_t address = frame.address; address < end;) {
            const std::optional<Segment> segment = SegmentAt(address, layout);
            if (!segment) {
                ++address;
                continue;
            }
            if (segments.empty() || segments.back().first != segment->first)
                segments.push_back(*segment);
            address = segment->last + 1;
        }
    }
    return segments;
}

std::string SegmentList(const std::vector<Segment>& segments)
{
    std::string list;
    for (const Segment& segment : segments)
        list += (list.empty() ? "" : ", ") + Hex4(segment.first) + "-" + Hex4(segment.last);
    return list;
}

}  // namespace vantor::cli
