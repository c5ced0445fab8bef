// Image files to and from the target: contiguous blocks are gathered into frames of up to 128
// bytes, written with an optional read-back, compared, or read into a new image. A gathered run
// with an odd start or end goes out as whole words (memory.cpp says why and with which fill), and
// only the image's own bytes are compared.
#include "bootload/bootload_port.h"
#include "platform/format.h"

namespace vantor {

namespace {
constexpr uint32_t FrameCapacity = 128;
constexpr uint32_t ReadChunk = 128;
constexpr uint32_t ReadChunkPauseMs = 50;
}  // namespace

void CBootloadPort::ResetStage()
{
    frameStart_ = 0;
    frameNext_ = 0;
    frameCount_ = 0;
}

int CBootloadPort::RefuseUnreachableImage(const CHexImageFile& image)
{
    const uint32_t limit = profile_.reachEnd;
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        const CHexBlock* block = image.GetBlock(i);
        if (block != nullptr && block->GetLength() > 0 &&
            static_cast<uint64_t>(block->GetAddress()) + block->GetLength() > limit) {
            const uint32_t first = std::max(block->GetAddress(), limit);
            return Fail(VantorFailureImage,
                        Format("Image data at %04lX lies above %04lX, beyond the bootloader's reach", Hex(first),
                               Hex(limit - 1)));
        }
    }
    return 1;
}

int CBootloadPort::FlushStage(int verify, StageUse use)
{
    if (frameCount_ == 0)
        return 1;
    const uint32_t imageBytes = frameCount_;
    int result = 0;
    {
        QuietStep quiet(*this);
        result = use == StageUse::Write ? WriteData(frameStart_, frameBuffer_.data(), frameCount_, verify)
                                        : VerifyData(frameStart_, frameBuffer_.data(), frameCount_);
    }
    ResetStage();
    if (result != 0)
        transferredImageBytes_ += imageBytes;
    return result;
}

int CBootloadPort::StageBlock(const CHexBlock* block, int verify, StageUse use)
{
    if (block == nullptr)
        return FlushStage(verify, use);
    const uint32_t address = block->GetAddress();
    const uint32_t length = block->GetLength();
    if (address % 2 != 0)
        SendLine(Format("WARNING:  Encountered odd block address %04lX", Hex(address)));
    if (length % 2 != 0)
        SendLine(Format("WARNING:  Encountered odd block size at %04lX", Hex(address)));
    // A gap, or a frame that would overflow, sends what is gathered and starts a new frame here.
    if (address != frameNext_ || length + frameCount_ > FrameCapacity) {
        if (!FlushStage(verify, use))
            return 0;
        frameStart_ = frameNext_ = address;
        frameCount_ = 0;
    }
    uint32_t copied = 0;
    if (!block->GetData(frameBuffer_.data() + frameCount_, 16, copied)) {
        std::string text;
        block->GetErrorText(text);
        return Fail(VantorFailureImage, text);
    }
    frameCount_ += copied;
    frameNext_ += copied;
    return 1;
}

int CBootloadPort::StageWriteBlock(const CHexBlock* block, int verify)
{
    return StageBlock(block, verify, StageUse::Write);
}

int CBootloadPort::FlushWriteStage(int verify)
{
    return FlushStage(verify, StageUse::Write);
}

int CBootloadPort::StageVerifyBlock(const CHexBlock* block)
{
    return StageBlock(block, 0, StageUse::Verify);
}

int CBootloadPort::FlushVerifyStage()
{
    return FlushStage(0, StageUse::Verify);
}

int CBootloadPort::TransferImage(CHexImageFile* image, int verify, StageUse use)
{
    const bool writing = use == StageUse::Write;
    const char* method = writing ? "WriteFile" : "VerifyFile";
    const int32_t progress = writing ? ProgressWriteFile : ProgressVerifyFile;
    if (image == nullptr)
        return Fail(VantorFailureUsage, Format("NULL file parameter in CBootloadPort::%s", method));
    if (!EnsureFamilyFound() || !RefuseUnreachableImage(*image))
        return 0;
    for (int32_t i = 0; writing && i < image->GetBlockCount(); ++i) {
        const CHexBlock* block = image->GetBlock(i);
        if (block != nullptr && block->GetLength() > 0 && !RefuseLockedInfoA(block->GetAddress(), block->GetLength()))
            return 0;
    }

    SendProgress(progress, 0);
    ResetStage();
    transferredImageBytes_ = 0;
    const std::string& name = image->GetFileName();
    if (!writing)
        SendLine(Format("Verifying target with %s", name.c_str()), 1);
    else if (!quiet_)
        SendLine(Format(verify != 0 ? "Writing (with verify) %s to target" : "Writing %s to target", name.c_str()));

    const int32_t count = image->GetBlockCount();
    for (int32_t i = 0; i < count; ++i) {
        const CHexBlock* block = image->GetBlock(i);
        if (block == nullptr)
            return Fail(VantorFailureUsage, Format("NULL hex block CBootloadPort::%s", method));
        if (!StageBlock(block, verify, use))
            return FailTransfer(*image, use);
        SendProgress(progress, static_cast<int32_t>(static_cast<int64_t>(i) * 100 / count));
    }
    if (!StageBlock(nullptr, verify, use))
        return FailTransfer(*image, use);
    SendProgress(progress, 100);

    if (!writing)
        SendLine("Verify completed successfully", 1);
    else if (!quiet_)
        SendLine(verify != 0 ? "Write (with verify) completed successfully" : "Write completed successfully", 1);
    return 1;
}

int CBootloadPort::FailTransfer(const CHexImageFile& image, StageUse use)
{
    // The patch is written inside the password step, which has its own stop text.
    if (!stopped_ || quiet_)
        return 0;
    uint64_t total = 0;
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        if (const CHexBlock* block = image.GetBlock(i))
            total += block->GetLength();
    }
    return FailStopped(Format("%s stopped on request after %04lX of %04lX bytes",
                              use == StageUse::Write ? "Write" : "Verify", Hex(transferredImageBytes_),
                              static_cast<unsigned long>(total)));
}

int CBootloadPort::WriteFile(CHexImageFile* image, int verify)
{
    return TransferImage(image, verify, StageUse::Write);
}

int CBootloadPort::VerifyFile(CHexImageFile* image)
{
    return TransferImage(image, 0, StageUse::Verify);
}

int CBootloadPort::ReadFile(CHexImageFile* image, uint32_t address, uint32_t size)
{
    if (image == nullptr)
        return Fail(VantorFailureUsage, "NULL file parameter in CBootloadPort::ReadFile");
    // Past 0xFFFF the target's addresses wrap to 0, and the file would label that memory wrongly.
    if (!CheckAddressRange("read", address, size))
        return 0;
    SendProgress(ProgressReadFile, 0);
    SendLine(
        Format("Reading %s from target as %04lX bytes at %04lX", image->GetFileName().c_str(), Hex(size), Hex(address)),
        1);
    uint32_t remaining = size;
    uint8_t chunk[ReadChunk];
    uint32_t stored = 0;
    const auto failReading = [&] {
        if (!stopped_)
            return 0;
        return FailStopped(Format("Read stopped on request after %04lX of %04lX bytes", Hex(stored), Hex(size)));
    };
    while (remaining > 0) {
        const uint32_t length = std::min(remaining, ReadChunk);
        remaining -= length;
        uint32_t received = 0;
        {
            QuietStep quiet(*this);
            if (!RxData(address, chunk, length, received))
                return failReading();
        }
        if (!image->AddBlock(chunk, address, received)) {
            std::string text;
            image->GetErrorText(text);
            return Fail(VantorFailureImage, text);
        }
        stored += received;
        if (!Pause(ReadChunkPauseMs))
            return failReading();
        SendProgress(ProgressReadFile, static_cast<int32_t>(static_cast<uint64_t>(size - remaining) * 100 / size));
        address += length;
    }
    SendProgress(ProgressReadFile, 100);
    SendLine("Read completed", 1);
    return 1;
}

}  // namespace vantor
