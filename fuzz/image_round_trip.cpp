#include "image_round_trip.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/image_loader.h"
#include "platform/platform.h"
#include "vantor_additions.h"

namespace vantor::fuzz {

namespace {

[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void AbortOnCriticalError(void*, const char* caption, const char* text)
{
    Die(std::string("critical error box: ") + caption + ": " + text);
}

// A file in memory with a path the image classes can open by name.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(::memfd_create(name, 0))
    {
        if (fd_ < 0)
            Die("memfd_create failed");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    const std::string& Path() const { return path_; }
    void Fill(const uint8_t* data, size_t size)
    {
        if (::ftruncate(fd_, 0) != 0 || (size > 0 && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)))
            Die("cannot fill the input file");
    }

private:
    int fd_;
    std::string path_;
};

using Bytes = std::vector<std::pair<uint32_t, uint8_t>>;

// Every (address, byte) the image holds, repeats included, in address order.
Bytes Contents(const CHexImageFile& image)
{
    Bytes bytes;
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        const CHexBlock* block = image.GetBlock(i);
        uint8_t data[16];
        uint32_t copied = 0;
        block->GetData(data, sizeof data, copied);
        if (copied != block->GetLength() || copied == 0)
            Die("a block of " + std::to_string(block->GetLength()) + " bytes");
        for (uint32_t k = 0; k < copied; ++k)
            bytes.emplace_back(block->GetAddress() + k, data[k]);
        if (i > 0 && image.GetBlock(i - 1)->GetAddress() > block->GetAddress())
            Die("blocks out of order after reading");
    }
    std::sort(bytes.begin(), bytes.end());
    return bytes;
}

}  // namespace

int CheckImageReader(const uint8_t* data, size_t size, int32_t fileType)
{
    static VantorWindow window = [] {
        VantorWindow w{};
        w.message_box = AbortOnCriticalError;
        return w;
    }();
    platform::SetMessageBoxWindow(&window);
    static MemoryFile input("input");
    static MemoryFile output("output");

    input.Fill(data, size);
    std::string error;
    auto image = OpenImageFile(input.Path(), fileType, 0, 1, error);
    if (image == nullptr) {
        // The specified readers name the line; the strict S-record reader names the file first.
        const std::string expected =
            fileType == VantorFileSRecord ? "S-record file " + input.Path() + ": " : "Error parsing line ";
        if (error.rfind(expected, 0) != 0)
            Die("unexpected failure text: " + error);
        return 0;
    }
    const Bytes original = Contents(*image);
    if (original.size() != image->GetByteCount())
        Die("byte count differs from the bytes held");

    // What the strict S-record reader accepts holds one value per address and at least one byte,
    // so it takes back its own format too; the specified readers' images may hold neither.
    std::vector<int32_t> formats = {VantorFileTiTxt, VantorFileIntelHex};
    if (fileType == VantorFileSRecord)
        formats.push_back(VantorFileSRecord);
    for (const int32_t format : formats) {
        auto written = OpenImageFile(output.Path(), format, 0, 0, error);
        if (written == nullptr)
            Die("cannot open the output: " + error);
        for (int32_t i = 0; i < image->GetBlockCount(); ++i) {
            const CHexBlock* block = image->GetBlock(i);
            uint8_t bytes[16];
            uint32_t copied = 0;
            block->GetData(bytes, sizeof bytes, copied);
            if (written->AddBlock(bytes, block->GetAddress(), copied) == 0)
                Die("AddBlock failed: " + written->ErrorText());
        }
        if (written->Write() == 0)
            Die("Write failed: " + written->ErrorText());
        written->Close();

        auto reread = OpenImageFile(output.Path(), format, 0, 1, error);
        if (reread == nullptr)
            Die("cannot read back format " + std::to_string(format) + ": " + error);
        if (Contents(*reread) != original)
            Die("format " + std::to_string(format) + " did not read back the bytes it wrote");
        reread->Close();
    }
    image->Close();
    return 0;
}

}  // namespace vantor::fuzz
