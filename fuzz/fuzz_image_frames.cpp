// vantor's cutting of an image into loader frames: arbitrary runs of bytes anywhere in the 32-bit
// address space, up to its very end, and any frame size vantor takes. The frames must come in
// address order without overlap, start at even addresses, hold an even count of at most the frame
// size, end at or before 2^32, cover every byte of the image, and carry no word that holds none of
// its bytes; the image's own bytes counted in them must be all the image has. No input may crash,
// hang or overrun.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image_check/memory_image.h"
#include "images/image_frames.h"

namespace {

using vantor::cli::Frame;
using vantor::cli::ImageBytesIn;
using vantor::cli::ImageFrames;
using vantor::imagecheck::MemoryImage;

[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

constexpr uint64_t AddressSpaceEnd = uint64_t{1} << 32;
// Enough bytes to cross pages and frames, few enough to keep each run quick.
constexpr uint32_t MostRunBytes = 600;
constexpr size_t MostRuns = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t frameSize = 2 * (1 + data[0] % (vantor::cli::MaxFrameSize / 2));
    MemoryImage image;
    size_t runs = 0;
    for (size_t at = 1; at + 6 <= size && runs < MostRuns; at += 6, ++runs) {
        const uint32_t address = static_cast<uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16) |
                                 static_cast<uint32_t>(data[at + 3]) << 24;
        const uint32_t length = 1 + (static_cast<uint32_t>(data[at + 4] | data[at + 5] << 8) % MostRunBytes);
        for (uint64_t a = address; a < uint64_t{address} + length && a < AddressSpaceEnd; ++a)
            image.Set(static_cast<uint32_t>(a), static_cast<uint8_t>(a), 1);
    }
    const std::vector<Frame> frames = ImageFrames(image, frameSize);
    uint64_t previousEnd = 0;
    uint64_t counted = 0;
    for (const Frame& frame : frames) {
        const uint64_t end = uint64_t{frame.address} + frame.length;
        if (frame.address % 2 != 0 || frame.length % 2 != 0 || frame.length == 0 || frame.length > frameSize)
            Die("a frame that is not whole words within the frame size");
        if (frame.address < previousEnd || end > AddressSpaceEnd)
            Die("frames out of order, overlapping or past 2^32");
        for (uint64_t a = frame.address; a < end; a += 2)
            if (!image.Has(static_cast<uint32_t>(a)) && !image.Has(static_cast<uint32_t>(a + 1)))
                Die("a frame carries a word with no byte of the image");
        counted += ImageBytesIn(image, frame);
        previousEnd = end;
    }
    if (counted != image.ByteCount())
        Die("the frames do not carry every byte of the image once");
    return 0;
}
