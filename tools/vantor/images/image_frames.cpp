#include "images/image_frames.h"

#include <algorithm>

namespace vantor::cli {

bool IsValidFrameSize(uint32_t frameSize)
{
    return frameSize >= 2 && frameSize <= MaxFrameSize && frameSize % 2 == 0;
}

std::vector<Frame> ImageFrames(const MemoryImage& image, uint32_t frameSize)
{
    // Word-aligned stretches first; two that touch after alignment become one. Ends are 64-bit: a
    // stretch may end at 2^32, which 32 bits would wrap to 0.
    std::vector<Frame> stretches;
    for (const auto& run : image.Runs()) {
        const uint32_t start = run.address & ~1u;
        const uint64_t end = (uint64_t{run.address} + run.length + 1) & ~uint64_t{1};
        if (!stretches.empty() && uint64_t{stretches.back().address} + stretches.back().length >= start)
            stretches.back().length = static_cast<uint32_t>(end - stretches.back().address);
        else
            stretches.push_back({start, static_cast<uint32_t>(end - start)});
    }
    std::vector<Frame> frames;
    for (const auto& stretch : stretches)
        for (uint32_t offset = 0; offset < stretch.length; offset += frameSize)
            frames.push_back({stretch.address + offset, std::min(frameSize, stretch.length - offset)});
    return frames;
}

std::vector<uint8_t> FrameBytes(const MemoryImage& image, const Frame& frame)
{
    std::vector<uint8_t> bytes(frame.length);
    for (uint32_t i = 0; i < frame.length; ++i)
        bytes[i] = image.Has(frame.address + i) ? image.At(frame.address + i) : 0xFF;
    return bytes;
}

uint32_t ImageBytesIn(const MemoryImage& image, const Frame& frame)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < frame.length; ++i)
        count += image.Has(frame.address + i) ? 1u : 0u;
    return count;
}

bool IsBlank(const std::vector<uint8_t>& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == 0xFF; });
}

}  // namespace vantor::cli
