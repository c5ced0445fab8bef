#include "image_transfer.h"

#include <algorithm>
#include <cstdio>

#include "hex_text.h"
#include "vantor.h"

namespace vantor::cli {

namespace {

constexpr uint32_t ReadChunk = 128;

std::vector<uint8_t> FrameBytes(const MemoryImage& image, const Frame& frame)
{
    std::vector<uint8_t> bytes(frame.length);
    for (uint32_t i = 0; i < frame.length; ++i)
        bytes[i] = image.Has(frame.address + i) ? image.At(frame.address + i) : 0xFF;
    return bytes;
}

// Reads a frame back and compares the bytes the image holds; fill bytes are not the image's.
bool CompareFrame(Board& board, const MemoryImage& image, const Frame& frame, Step step, const char* what)
{
    std::vector<uint8_t> actual(frame.length);
    uint32_t received = 0;
    if (!board.Check(RxData_VANTOR(frame.address, actual.data(), frame.length, &received), step, what))
        return false;
    for (uint32_t i = 0; i < frame.length; ++i) {
        const uint32_t address = frame.address + i;
        if (image.Has(address) && image.At(address) != actual[i])
            return board.Refuse(ExitVerifyMismatch, std::string(what) + ": Verify failed at address " + Hex4(address) +
                                                        " (target " + Hex2(actual[i]) + ", image " +
                                                        Hex2(image.At(address)) + ")");
    }
    return true;
}

// Runs one transfer over every frame with the library's own status texts muted and our progress.
template <typename PerFrame>
bool EachFrame(Board& board, const MemoryImage& image, int operation, PerFrame perFrame)
{
    const std::vector<Frame> frames = ImageFrames(image);
    ConsoleWindow& window = board.Window();
    window.MuteLibraryStatus(true);
    window.Progress(operation, 0, image.ByteCount());
    bool ok = true;
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        ok = perFrame(frames[i]);
        window.Progress(operation, static_cast<int>((i + 1) * 100 / frames.size()), image.ByteCount());
    }
    window.MuteLibraryStatus(false);
    return ok;
}

MemoryImage ImageOf(uint32_t address, const std::vector<uint8_t>& bytes)
{
    MemoryImage image;
    for (uint32_t i = 0; i < bytes.size(); ++i)
        image.Set(address + i, bytes[i], 1);
    return image;
}

}  // namespace

std::vector<Frame> ImageFrames(const MemoryImage& image, uint32_t frameSize)
{
    // Word-aligned stretches first; two that touch after alignment become one.
    std::vector<Frame> stretches;
    for (const auto& run : image.Runs()) {
        const uint32_t start = run.address & ~1u;
        const uint32_t end = (run.address + run.length + 1) & ~1u;
        if (!stretches.empty() && stretches.back().address + stretches.back().length >= start)
            stretches.back().length = end - stretches.back().address;
        else
            stretches.push_back({start, end - start});
    }
    std::vector<Frame> frames;
    for (const auto& stretch : stretches)
        for (uint32_t offset = 0; offset < stretch.length; offset += frameSize)
            frames.push_back({stretch.address + offset, std::min(frameSize, stretch.length - offset)});
    return frames;
}

bool WriteImage(Board& board, const MemoryImage& image, const std::string& name, bool verify)
{
    board.Window().Line((verify ? "Writing (with verify) " : "Writing ") + name + " to target");
    const bool ok = EachFrame(board, image, ProgressWriteFile, [&](const Frame& frame) {
        const std::vector<uint8_t> bytes = FrameBytes(image, frame);
        return board.Check(TxData_VANTOR(frame.address, bytes.data(), frame.length, 0), Step::Write, "write") &&
               (!verify || CompareFrame(board, image, frame, Step::Write, "write"));
    });
    if (ok)
        board.Window().Line(verify ? "Write (with verify) completed successfully" : "Write completed successfully");
    return ok;
}

bool VerifyImage(Board& board, const MemoryImage& image, const std::string& name)
{
    board.Window().Line("Verifying target with " + name);
    const bool ok = EachFrame(board, image, ProgressVerifyFile, [&](const Frame& frame) {
        return CompareFrame(board, image, frame, Step::Verify, "verify");
    });
    if (ok)
        board.Window().Line("Verify completed successfully");
    return ok;
}

bool ReadMemory(Board& board, uint32_t address, uint32_t size, std::vector<uint8_t>& bytes)
{
    bytes.assign(size, 0);
    for (uint32_t done = 0; done < size;) {
        const uint32_t length = std::min(ReadChunk, size - done);
        uint32_t received = 0;
        if (!board.Check(RxData_VANTOR(address + done, bytes.data() + done, length, &received), Step::Read,
                         "read memory"))
            return false;
        done += length;
    }
    return true;
}

bool WriteMemory(Board& board, uint32_t address, const std::vector<uint8_t>& bytes)
{
    const MemoryImage image = ImageOf(address, bytes);
    return EachFrame(board, image, ProgressWriteFile, [&](const Frame& frame) {
        const std::vector<uint8_t> data = FrameBytes(image, frame);
        return board.Check(TxData_VANTOR(frame.address, data.data(), frame.length, 0), Step::Write,
                           "restore information memory") &&
               CompareFrame(board, image, frame, Step::Write, "restore information memory");
    });
}

}  // namespace vantor::cli
