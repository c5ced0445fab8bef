#include "image_transfer.h"

#include <algorithm>
#include <chrono>

#include "hex_text.h"
#include "transfer_figures.h"
#include "vantor.h"

namespace vantor::cli {

namespace {

constexpr uint32_t ReadChunk = 128;

// What the wire carries for one frame.
struct FramePlan {
    Frame frame;
    std::vector<uint8_t> bytes;
    bool write;
    bool readBack;
    uint32_t imageBytes;  // the image's own bytes in the frame, fill not counted
};

// A transfer decided in full before the first byte is sent, so that its progress can be measured
// against its own wire floor.
struct TransferPlan {
    std::vector<FramePlan> frames;
    TransferFigures figures;
};

TransferPlan Plan(const MemoryImage& image, const TransferOptions& options, bool writes, int baud)
{
    TransferPlan plan;
    TransferFigures& figures = plan.figures;
    figures.frameSize = options.frameSize;
    figures.imageBytes = image.ByteCount();
    figures.baud = baud;
    for (const Frame& frame : ImageFrames(image, options.frameSize)) {
        std::vector<uint8_t> bytes = FrameBytes(image, frame);
        const bool write = writes && !(options.erased && IsBlank(bytes));
        const uint32_t own = ImageBytesIn(image, frame);
        ++figures.frames;
        figures.framesSkipped += writes && !write ? 1u : 0u;
        figures.bytesWritten += write ? own : 0;
        figures.bytesRead += options.verify ? own : 0;
        plan.frames.push_back({frame, std::move(bytes), write, options.verify, own});
    }
    return plan;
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

// Runs the plan with the library's own status texts muted and our progress instead; times it.
bool Run(Board& board, const MemoryImage& image, int operation, TransferPlan& plan, Step step, const char* what)
{
    ConsoleWindow& window = board.Window();
    const TransferFigures& figures = plan.figures;
    window.MuteLibraryStatus(true);
    window.Progress(operation, 0, figures.imageBytes, figures.FloorSeconds());
    const auto started = std::chrono::steady_clock::now();
    bool ok = true;
    uint32_t done = 0;
    for (size_t i = 0; ok && i < plan.frames.size(); ++i) {
        const FramePlan& p = plan.frames[i];
        board.NoteProgress(done, figures.imageBytes);
        ok = board.StillWanted(what) &&
             (!p.write || board.Check(TxData_VANTOR(p.frame.address, p.bytes.data(), p.frame.length, 0), step, what)) &&
             (!p.readBack || CompareFrame(board, image, p.frame, step, what));
        done += ok ? p.imageBytes : 0;
        window.Progress(operation, static_cast<int>((i + 1) * 100 / plan.frames.size()), figures.imageBytes,
                        figures.FloorSeconds());
    }
    plan.figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    window.MuteLibraryStatus(false);
    return ok;
}

// A transfer cut short has no rate worth reporting.
void Record(Board& board, const TransferFigures& figures)
{
    board.Report().transfer = figures;
    board.Report().haveTransfer = true;
    board.Window().Line(TransferSummary(figures));
}

MemoryImage ImageOf(uint32_t address, const std::vector<uint8_t>& bytes)
{
    MemoryImage image;
    for (uint32_t i = 0; i < bytes.size(); ++i)
        image.Set(address + i, bytes[i], 1);
    return image;
}

}  // namespace

bool WriteImage(Board& board, const MemoryImage& image, const std::string& name, const TransferOptions& options)
{
    board.Window().Line((options.verify ? "Writing (with verify) " : "Writing ") + name + " to target");
    TransferPlan plan = Plan(image, options, true, board.Options().baud);
    const bool ok = Run(board, image, ProgressWriteFile, plan, Step::Write, "write");
    if (!ok)
        return false;
    board.Window().Line(options.verify ? "Write (with verify) completed successfully" : "Write completed successfully");
    Record(board, plan.figures);
    return true;
}

bool VerifyImage(Board& board, const MemoryImage& image, const std::string& name, uint32_t frameSize)
{
    board.Window().Line("Verifying target with " + name);
    TransferPlan plan = Plan(image, {frameSize, true, false}, false, board.Options().baud);
    const bool ok = Run(board, image, ProgressVerifyFile, plan, Step::Verify, "verify");
    if (!ok)
        return false;
    board.Window().Line("Verify completed successfully");
    Record(board, plan.figures);
    return true;
}

bool ReadMemory(Board& board, uint32_t address, uint32_t size, std::vector<uint8_t>& bytes)
{
    bytes.assign(size, 0);
    for (uint32_t done = 0; done < size;) {
        const uint32_t length = std::min(ReadChunk, size - done);
        uint32_t received = 0;
        board.NoteProgress(done, size);
        if (!board.StillWanted("read memory") ||
            !board.Check(RxData_VANTOR(address + done, bytes.data() + done, length, &received), Step::Read,
                         "read memory"))
            return false;
        done += length;
    }
    return true;
}

bool WriteMemory(Board& board, uint32_t address, const std::vector<uint8_t>& bytes, uint32_t frameSize, bool erased)
{
    const MemoryImage image = ImageOf(address, bytes);
    TransferPlan plan = Plan(image, {frameSize, true, erased}, true, board.Options().baud);
    return Run(board, image, ProgressWriteFile, plan, Step::Write, "restore information memory");
}

}  // namespace vantor::cli
