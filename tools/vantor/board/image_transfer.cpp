#include "board/image_transfer.h"

#include <algorithm>
#include <chrono>

#include "board/packet_transfer.h"
#include "output/hex_text.h"
#include "output/transfer_figures.h"
#include "system/interrupts.h"
#include "vantor.h"
#include "vantor_loader.h"

namespace vantor::cli {

namespace {

constexpr uint32_t ReadChunk = 128;

// What the wire carries for one frame, and how it is checked.
struct FramePlan {
    Frame frame;
    std::vector<uint8_t> bytes;
    bool write;
    bool readBack;
    bool eraseCheck;      // a blank frame not written after the erase, checked by the loader
    bool fillFromTarget;  // fill bytes over memory that may hold data: the target's own are sent
    uint32_t imageBytes;  // the image's own bytes in the frame, fill not counted
};

// A transfer decided in full before the first byte is sent, so that its progress can be measured
// against its own wire floor.
struct TransferPlan {
    std::vector<FramePlan> frames;
    TransferFigures figures;
};

// The verification a write gets on this board: Auto decided by what the unlocked loader can.
Verification Resolve(const Board& board, Verification verification)
{
    if (verification != Verification::Auto)
        return verification;
    return (board.LoaderAbilities() & VantorLoaderVerifiesWrites) != 0 ? Verification::Loader : Verification::Readback;
}

TransferPlan Plan(const Board& board, const MemoryImage& image, const TransferOptions& options, bool writes)
{
    TransferPlan plan;
    TransferFigures& figures = plan.figures;
    figures.frameSize = options.frameSize;
    figures.imageBytes = image.ByteCount();
    figures.baud = board.LineRate();
    const Verification verification = writes ? Resolve(board, options.verification) : Verification::Readback;
    figures.verification = VerificationName(verification);
    const bool eraseCheck = (board.LoaderAbilities() & VantorLoaderEraseCheck) != 0;
    for (const Frame& frame : ImageFrames(image, options.frameSize)) {
        std::vector<uint8_t> bytes = FrameBytes(image, frame);
        const bool write = writes && !(options.erased && IsBlank(bytes));
        const uint32_t own = ImageBytesIn(image, frame);
        const bool checked = verification != Verification::None;
        // Written frames are read back unless the loader verified them; a blank frame left out
        // after the erase is checked either way, by the erase check where the loader has it.
        const bool checkBlank = writes && !write && checked && eraseCheck;
        const bool readBack = checked && (write ? verification == Verification::Readback : !checkBlank);
        ++figures.frames;
        figures.framesSkipped += writes && !write ? 1u : 0u;
        figures.framesEraseChecked += checkBlank ? 1u : 0u;
        figures.bytesWritten += write ? own : 0;
        figures.bytesRead += readBack ? own : 0;
        plan.frames.push_back({frame, std::move(bytes), write, readBack, checkBlank,
                               write && !options.erased && own < frame.length, own});
    }
    return plan;
}

// The bytes of the frame that are fill, not the image's, taken from the target: writing 0xFF
// over a programmed byte changes nothing in flash, but a loader that verifies its writes (1.40
// on) refuses the frame, and in RAM it would overwrite what is there. Words needing fill that lie
// close together are read in one go: a read costs about as much protocol as 16 bytes of data.
bool FillFromTarget(Board& board, const MemoryImage& image, FramePlan& plan)
{
    constexpr uint32_t JoinWithin = 16;
    const uint32_t start = plan.frame.address;
    std::vector<uint32_t> words;  // offsets in the frame of the words holding fill
    for (uint32_t i = 0; i < plan.frame.length; i += 2)
        if (!image.Has(start + i) || !image.Has(start + i + 1))
            words.push_back(i);
    for (size_t first = 0; first < words.size();) {
        size_t last = first;
        while (last + 1 < words.size() && words[last + 1] - words[last] <= JoinWithin)
            ++last;
        const uint32_t from = words[first];
        const uint32_t length = words[last] + 2 - from;
        std::vector<uint8_t> target(length);
        uint32_t received = 0;
        if (!board.Check(RxData_VANTOR(start + from, target.data(), length, &received), Step::Write,
                         "read the bytes beside the image"))
            return false;
        for (uint32_t i = 0; i < length; ++i)
            if (!image.Has(start + from + i))
                plan.bytes[from + i] = target[i];
        first = last + 1;
    }
    return true;
}

// Sends a write frame. Where the loader verifies its writes, its negative acknowledge means the
// flash does not hold what was sent: a verify failure, not a refusal.
bool WriteFrame(Board& board, const FramePlan& p, bool loaderVerifies, Step step, const char* what)
{
    if (TxData_VANTOR(p.frame.address, p.bytes.data(), p.frame.length, 0) != 0)
        return true;
    if (loaderVerifies && InterruptSignal() == 0 && LibraryError() == "Ack failed, returned A0")
        return board.Refuse(ExitVerifyMismatch, std::string(what) + ": the loader's verification failed for the " +
                                                    std::to_string(p.frame.length) + " bytes at " +
                                                    Hex4(p.frame.address) + " (Ack failed, returned A0)");
    return board.Check(0, step, what);
}

// The loader's erase check over a blank frame that the erase should have left as it is.
bool EraseCheckFrame(Board& board, const Frame& frame, const char* what)
{
    return board.Check(EraseCheck_VANTOR(frame.address, frame.length), Step::Verify, what);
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
    const bool loaderVerifies = figures.verification == std::string("loader");
    for (size_t i = 0; ok && i < plan.frames.size(); ++i) {
        FramePlan& p = plan.frames[i];
        board.NoteProgress(what, done, figures.imageBytes);
        ok = board.StillWanted(what) && (!p.fillFromTarget || FillFromTarget(board, image, p)) &&
             (!p.write || WriteFrame(board, p, loaderVerifies, step, what)) &&
             (!p.readBack || CompareFrame(board, image, p.frame, step, what)) &&
             (!p.eraseCheck || EraseCheckFrame(board, p.frame, what));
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

const char* VerificationName(Verification verification)
{
    switch (verification) {
    case Verification::None: return "none";
    case Verification::Auto: return "auto";
    case Verification::Readback: return "readback";
    case Verification::Loader: return "loader";
    case Verification::Crc: return "crc";
    }
    return "none";
}

bool WriteImage(Board& board, const MemoryImage& image, const std::string& name, const TransferOptions& options)
{
    if (TakesFastWrites(board))
        return WritePacketImage(board, image, name, options);
    TransferPlan plan = Plan(board, image, options, true);
    const std::string how = plan.figures.verification == std::string("loader")     ? " (verified by the loader)"
                            : plan.figures.verification == std::string("readback") ? " (with verify)"
                                                                                   : "";
    board.Window().Line("Writing" + how + " " + name + " to target");
    if (!Run(board, image, ProgressWriteFile, plan, Step::Write, "write"))
        return false;
    board.Window().Line("Write" + how + " completed successfully");
    Record(board, plan.figures);
    return true;
}

bool VerifyImage(Board& board, const MemoryImage& image, const std::string& name, uint32_t frameSize)
{
    if (TakesFastWrites(board))
        return VerifyPacketImage(board, image, name);
    board.Window().Line("Verifying target with " + name);
    TransferPlan plan = Plan(board, image, {frameSize, Verification::Readback, false}, false);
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
        board.NoteProgress("read memory", done, size);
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
    TransferPlan plan = Plan(board, image, {frameSize, Verification::Auto, erased}, true);
    return Run(board, image, ProgressWriteFile, plan, Step::Write, "restore information memory");
}

}  // namespace vantor::cli
