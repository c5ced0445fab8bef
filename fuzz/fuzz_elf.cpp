// ELF reader: arbitrary bytes as a file. No input may crash, hang or overrun; what the reader
// accepts within the ROM loader's reach it accepts with the same bytes under a wider reach, and
// an accepted image holds bytes, all below the reach it was read with.
#include <cstdlib>
#include <string_view>

#include "image_check/elf_reader.h"
#include "image_check/memory_image.h"

namespace {

using vantor::imagecheck::ImageParse;
using vantor::imagecheck::MemoryImage;

bool WithinReach(const MemoryImage& image, uint32_t limit)
{
    for (const MemoryImage::Run& run : image.Runs())
        if (static_cast<uint64_t>(run.address) + run.length > limit)
            return false;
    return image.ByteCount() > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static_cast<void>(vantor::imagecheck::IsTiCoff(bytes));
    MemoryImage narrow;
    const ImageParse narrowParse = vantor::imagecheck::ParseElfImage(bytes, narrow);
    MemoryImage wide;
    const ImageParse wideParse = vantor::imagecheck::ParseElfImage(bytes, wide, 0x100000);
    if (wideParse.ok() && !WithinReach(wide, 0x100000))
        std::abort();
    if (!narrowParse.ok())
        return 0;
    if (!WithinReach(narrow, vantor::imagecheck::RomLoaderAddressLimit) || !wideParse.ok() ||
        narrow.ByteCount() != wide.ByteCount() || narrowParse.startAddress != wideParse.startAddress)
        std::abort();
    for (const MemoryImage::Run& run : narrow.Runs())
        for (uint32_t i = 0; i < run.length; ++i)
            if (narrow.At(run.address + i) != wide.At(run.address + i))
                std::abort();
    return 0;
}
