#include "board/packet_transfer.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "output/hex_text.h"
#include "output/transfer_figures.h"
#include "system/interrupts.h"
#include "vantor.h"
#include "vantor_loader.h"

namespace vantor::cli {

namespace {

using imagecheck::MemoryImage;

// What one fast write call hands the library: a whole multiple of the loader's block (the library
// cuts it into blocks that fill the buffer: 256 data bytes on a 260-byte buffer), small enough for
// the progress and an interrupt between pieces.
constexpr uint32_t FastPiece = 4096;
// What one read of a range that failed its CRC asks for.
constexpr uint32_t ReadPiece = 256;

// The packet loaders' framing: a header byte, two length bytes, the command, a 24-bit address,
// two length bytes where the command has them, the data, two CRC bytes, and on the answer side one
// acknowledge byte (SLAU319 3.2, SLAU550 4.1.2). Counted so that the wire floor is the packets'.
constexpr uint32_t WritePacketOverhead = 1 + 2 + 1 + 3 + 2 + 1;  // no answer to a fast write
constexpr uint32_t PacketData = 256;

std::vector<uint8_t> BytesOf(const MemoryImage& image, const MemoryImage::Run& run)
{
    std::vector<uint8_t> bytes(run.length);
    for (uint32_t i = 0; i < run.length; ++i)
        bytes[i] = image.At(run.address + i);
    return bytes;
}

std::string RangeText(uint32_t address, uint32_t length)
{
    return Hex4(address) + "-" + Hex4(address + length - 1);
}

// Reads the range back and names the first byte that differs from the image; what says which
// step found it.
bool LocateDifference(Board& board, uint32_t address, const std::vector<uint8_t>& expected, const std::string& found)
{
    const auto length = static_cast<uint32_t>(expected.size());
    for (uint32_t done = 0; done < length;) {
        const uint32_t piece = std::min(ReadPiece, length - done);
        std::vector<uint8_t> actual(piece);
        uint32_t received = 0;
        if (!board.Check(RxData_VANTOR(address + done, actual.data(), piece, &received), Step::Verify,
                         "read back the range whose CRC differs"))
            return false;
        for (uint32_t i = 0; i < piece; ++i)
            if (actual[i] != expected[done + i])
                return board.Refuse(ExitVerifyMismatch, found + "; read back: Verify failed at address " +
                                                            Hex4(address + done + i) + " (target " + Hex2(actual[i]) +
                                                            ", image " + Hex2(expected[done + i]) + ")");
        done += piece;
    }
    // The CRC differed and every byte read back matches: the CRC answer itself was wrong.
    return board.Refuse(ExitVerifyMismatch, found + "; read back, every byte of the range matches the image: the "
                                                    "loader's CRC answer does not fit what it holds");
}

// The loader's CRC of the range against the image's; a difference is located by reading back.
bool CheckCrc(Board& board, uint32_t address, const std::vector<uint8_t>& expected, const char* what)
{
    const auto length = static_cast<uint32_t>(expected.size());
    uint16_t host = 0;
    HostCrc16_VANTOR(expected.data(), length, &host);
    uint16_t target = 0;
    if (!board.Check(CrcCheck_VANTOR(address, length, &target), Step::Verify, what))
        return false;
    if (target == host)
        return true;
    return LocateDifference(board, address, expected,
                            std::string(what) + ": the CRC of the " + std::to_string(length) + " bytes at " +
                                RangeText(address, length) + " differs (target " + Hex4(target) + ", image " +
                                Hex4(host) + ")");
}

// Reads the range back in pieces and compares it with the image.
bool ReadBack(Board& board, uint32_t address, const std::vector<uint8_t>& expected, const char* what)
{
    const auto length = static_cast<uint32_t>(expected.size());
    for (uint32_t done = 0; done < length;) {
        const uint32_t piece = std::min(ReadPiece, length - done);
        std::vector<uint8_t> actual(piece);
        uint32_t received = 0;
        if (!board.StillWanted(what) ||
            !board.Check(RxData_VANTOR(address + done, actual.data(), piece, &received), Step::Verify, what))
            return false;
        for (uint32_t i = 0; i < piece; ++i)
            if (actual[i] != expected[done + i])
                return board.Refuse(ExitVerifyMismatch, std::string(what) + ": Verify failed at address " +
                                                            Hex4(address + done + i) + " (target " + Hex2(actual[i]) +
                                                            ", image " + Hex2(expected[done + i]) + ")");
        done += piece;
    }
    return true;
}

bool IsBlank(const uint8_t* bytes, uint32_t count)
{
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0xFF; });
}

// One piece with the fast write. The flash parts answer each block (the library waits for their
// programming that way), with the loader's own write check: a block it finds wrong is a verify
// failure, located by reading the piece back, not a refusal.
bool WritePiece(Board& board, uint32_t address, const std::vector<uint8_t>& bytes)
{
    const auto length = static_cast<uint32_t>(bytes.size());
    if (WriteFast_VANTOR(address, length, bytes.data()) != 0)
        return true;
    const std::string text = LibraryError();
    if (InterruptSignal() != 0 || text.find("write check failed") == std::string::npos)
        return board.Check(0, Step::Write, "write");
    return LocateDifference(board, address, bytes,
                            "write: the loader's write check failed in the " + std::to_string(length) + " bytes at " +
                                RangeText(address, length));
}

uint64_t PacketsFor(uint64_t bytes)
{
    return (bytes + PacketData - 1) / PacketData;
}

void Record(Board& board, const TransferFigures& figures)
{
    board.Report().transfer = figures;
    board.Report().haveTransfer = true;
    board.Window().Line(TransferSummary(figures));
}

}  // namespace

bool TakesFastWrites(const Board& board)
{
    const int32_t needed = VantorLoaderFastWrite | VantorLoaderCrcCheck;
    return board.PacketLoader() && (board.LoaderAbilities() & needed) == needed;
}

bool WritePacketImage(Board& board, const MemoryImage& image, const std::string& name, const TransferOptions& options)
{
    const Verification verification =
        options.verification == Verification::Readback || options.verification == Verification::None
            ? options.verification
            : Verification::Crc;
    TransferFigures figures;
    figures.frameSize = PacketData;
    figures.imageBytes = image.ByteCount();
    figures.baud = board.LineRate();
    figures.verification = VerificationName(verification);
    const std::vector<MemoryImage::Run> runs = image.Runs();
    // The plan first, so that the progress is measured against its own wire floor.
    for (const MemoryImage::Run& run : runs) {
        const std::vector<uint8_t> bytes = BytesOf(image, run);
        for (uint32_t done = 0; done < run.length; done += FastPiece) {
            const uint32_t piece = std::min(FastPiece, run.length - done);
            ++figures.frames;
            if (options.erased && IsBlank(bytes.data() + done, piece))
                ++figures.framesSkipped;
            else
                figures.bytesWritten += piece;
        }
        figures.bytesRead += verification == Verification::Readback ? run.length : 0;
    }
    const std::string how = verification == Verification::Crc        ? " (verified by the loader's CRC)"
                            : verification == Verification::Readback ? " (with verify)"
                                                                     : "";
    ConsoleWindow& window = board.Window();
    window.Line("Writing" + how + " " + name + " to target");
    window.MuteLibraryStatus(true);
    const double floor =
        WireSeconds(figures.bytesWritten + PacketsFor(figures.bytesWritten) * WritePacketOverhead, figures.baud);
    window.Progress(ProgressWriteFile, 0, figures.imageBytes, floor);
    const auto started = std::chrono::steady_clock::now();
    uint64_t sent = 0;
    const uint64_t total = std::max<uint64_t>(1, figures.imageBytes);
    bool ok = true;
    for (size_t r = 0; ok && r < runs.size(); ++r) {
        const MemoryImage::Run& run = runs[r];
        const std::vector<uint8_t> bytes = BytesOf(image, run);
        for (uint32_t done = 0; ok && done < run.length; done += FastPiece) {
            const uint32_t piece = std::min(FastPiece, run.length - done);
            board.NoteProgress("write", static_cast<uint32_t>(sent), figures.imageBytes);
            ok = board.StillWanted("write");
            if (ok && !(options.erased && IsBlank(bytes.data() + done, piece)))
                ok = WritePiece(board, run.address + done,
                                std::vector<uint8_t>(bytes.begin() + done, bytes.begin() + done + piece));
            sent += ok ? piece : 0;
            window.Progress(ProgressWriteFile, static_cast<int>(sent * 100 / total), figures.imageBytes, floor);
        }
        // Each range is checked once it is written: a fault is named at the range it hit.
        if (ok && verification == Verification::Crc)
            ok = CheckCrc(board, run.address, bytes, "write");
        if (ok && verification == Verification::Readback)
            ok = ReadBack(board, run.address, bytes, "write");
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    window.MuteLibraryStatus(false);
    if (!ok)
        return false;
    window.Line("Write" + how + " completed successfully");
    Record(board, figures);
    return true;
}

bool VerifyPacketImage(Board& board, const MemoryImage& image, const std::string& name)
{
    board.Window().Line("Verifying target with " + name + " by the loader's CRC");
    TransferFigures figures;
    figures.frameSize = PacketData;
    figures.imageBytes = image.ByteCount();
    figures.baud = board.LineRate();
    figures.verification = VerificationName(Verification::Crc);
    const auto started = std::chrono::steady_clock::now();
    for (const MemoryImage::Run& run : image.Runs()) {
        ++figures.frames;
        if (!board.StillWanted("verify") || !CheckCrc(board, run.address, BytesOf(image, run), "verify"))
            return false;
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    board.Window().Line("Verify completed successfully");
    Record(board, figures);
    return true;
}

}  // namespace vantor::cli
