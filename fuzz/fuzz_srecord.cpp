// The strict S-record reader: arbitrary bytes as a file. Whatever it accepts it must accept again
// when written back as S3 records, with the same bytes and start address; a file cut short is
// all it accepts only on request; and the ROM loader's reach refuses exactly the files holding a
// byte above FFFF. No input may crash, hang or overrun.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "image_check/memory_image.h"
#include "image_check/srecord_parser.h"

namespace {

using vantor::imagecheck::ImageParse;
using vantor::imagecheck::MemoryImage;
using vantor::imagecheck::ParseSRecordText;

constexpr uint32_t Wide = 0xFFFFFFFF;

[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

bool SameBytes(const MemoryImage& a, const MemoryImage& b)
{
    if (a.ByteCount() != b.ByteCount())
        return false;
    for (const auto& run : a.Runs())
        for (uint32_t i = 0; i < run.length; ++i)
            if (!b.Has(run.address + i) || b.At(run.address + i) != a.At(run.address + i))
                return false;
    return true;
}

// One record with an address of width bytes.
std::string Record(int type, uint32_t address, int width, const uint8_t* data, size_t count)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text = "S" + std::to_string(type);
    unsigned sum = 0;
    const auto put = [&](uint8_t b) {
        sum += b;
        text += Digits[b >> 4];
        text += Digits[b & 15];
    };
    put(static_cast<uint8_t>(count + static_cast<size_t>(width) + 1));
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        put(static_cast<uint8_t>(address >> shift));
    for (size_t i = 0; i < count; ++i)
        put(data[i]);
    put(static_cast<uint8_t>(~sum));
    return text + "\n";
}

// The image as S3 records of at most 32 bytes, a count, and an S7 end record.
std::string WriteBack(const MemoryImage& image, uint32_t start)
{
    std::string text;
    unsigned records = 0;
    for (const auto& run : image.Runs()) {
        for (uint32_t done = 0; done < run.length;) {
            uint8_t bytes[32];
            const uint32_t count = run.length - done < 32 ? run.length - done : 32;
            for (uint32_t i = 0; i < count; ++i)
                bytes[i] = image.At(run.address + done + i);
            text += Record(3, run.address + done, 4, bytes, count);
            ++records;
            done += count;
        }
    }
    if (records <= 0xFFFF)
        text += Record(5, records, 2, nullptr, 0);
    return text + Record(7, start, 4, nullptr, 0);
}

uint32_t Highest(const MemoryImage& image)
{
    const auto runs = image.Runs();
    return runs.empty() ? 0 : runs.back().address + (runs.back().length - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MemoryImage strictImage;
    const ImageParse strict = ParseSRecordText(text, false, strictImage, Wide);
    MemoryImage image;
    const ImageParse lenient = ParseSRecordText(text, true, image, Wide);
    if (strict.ok() && (!lenient.ok() || !lenient.warnings.empty() || !SameBytes(strictImage, image)))
        Die("a whole file reads otherwise when a cut one is allowed");
    if (!strict.ok() && lenient.ok() && lenient.warnings.size() != 1)
        Die("a file accepted only on request without the warning");

    MemoryImage rom;
    const ImageParse inReach = ParseSRecordText(text, false, rom);
    if (inReach.ok() != (strict.ok() && Highest(strictImage) < vantor::imagecheck::RomLoaderAddressLimit))
        Die("the ROM loader's reach refuses other files than those above FFFF: " + inReach.error);

    if (!lenient.ok())
        return 0;
    const std::string written = WriteBack(image, lenient.startAddress.value_or(0));
    MemoryImage again;
    const ImageParse reread = ParseSRecordText(written, false, again, Wide);
    if (!reread.ok())
        Die("our own S3 records refused: " + reread.error + "\n" + written);
    if (!SameBytes(image, again))
        Die("written back, the file reads other bytes\n" + written);
    if (reread.startAddress != lenient.startAddress.value_or(0))
        Die("written back, the file has another start address");
    return 0;
}
