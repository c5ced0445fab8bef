// The segments program --erase image erases, for arbitrary images: each input is read as runs
// (two address bytes, a length byte) over the 64 KiB address space, a frame size and the F1xx or
// F2xx layout. Every byte a frame writes from the information memory up must lie in exactly one
// listed segment, and every listed segment must hold one: an erase that misses a frame's byte
// leaves old bits under it, one too many erases what the user kept.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "images/image_frames.h"
#include "images/image_segments.h"

namespace {

[[noreturn]] void Die(const char* what, uint32_t address)
{
    std::fprintf(stderr, "%s at %04X\n", what, static_cast<unsigned>(address));
    std::abort();
}

uint32_t SegmentOf(uint32_t address, const VantorFlashSegments& layout)
{
    if (address >= layout.mainStart)
        return address / layout.mainSegmentSize * layout.mainSegmentSize < layout.mainStart
                   ? layout.mainStart
                   : address / layout.mainSegmentSize * layout.mainSegmentSize;
    return layout.infoStart + (address - layout.infoStart) / layout.infoSegmentSize * layout.infoSegmentSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const VantorFlashSegments layout{0x1000, 0x1100, (data[0] & 1) != 0 ? 64u : 128u, 512, 0};
    const uint32_t frameSize = 2 * (1 + (data[0] >> 1) % (vantor::cli::MaxFrameSize / 2));
    vantor::imagecheck::MemoryImage image;
    for (size_t i = 1; i + 3 <= size; i += 3) {
        const uint32_t address = static_cast<uint32_t>(data[i] | data[i + 1] << 8);
        for (uint32_t n = 0; n <= data[i + 2] && address + n < 0x10000; ++n)
            image.Set(address + n, static_cast<uint8_t>(n), 1);
    }
    std::set<uint32_t> written;
    for (const auto& frame : vantor::cli::ImageFrames(image, frameSize))
        for (uint32_t a = frame.address; a < frame.address + frame.length; ++a)
            if (a >= layout.infoStart && a < 0x10000)
                written.insert(SegmentOf(a, layout));
    std::set<uint32_t> listed;
    uint32_t next = 0;
    for (const vantor::cli::Segment& segment : vantor::cli::SegmentsWritten(image, frameSize, layout)) {
        if (segment.first < next)
            Die("segment out of order or overlapping", segment.first);
        if (!written.contains(segment.first))
            Die("segment erased that no frame writes", segment.first);
        if (segment.last < segment.first || SegmentOf(segment.last, layout) != segment.first)
            Die("segment's end outside it", segment.last);
        listed.insert(segment.first);
        next = segment.last + 1;
    }
    for (const uint32_t first : written)
        if (!listed.contains(first))
            Die("segment a frame writes not erased", first);
    return 0;
}
