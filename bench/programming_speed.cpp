// How close programming comes to what the wire allows. At 9600 baud with even parity a byte costs
// 11 bit times. Two floors, each with the simulated flash programming and erase times and the
// adapter's fixed pauses added:
//   frame floor     every byte the job exchanged in both directions: the best any host could do
//                   with frames of this size, since each frame carries its syncs, header,
//                   checksum, acknowledge and read-answer framing;
//   absolute floor  each image byte crossing the wire twice (written, read back) and nothing
//                   else: the protocol's limit whatever the frame size.
// The simulator runs at real wire timing in this process; the host is either `vantor program` as a
// separate process (the whole production job) or the port object here (one write with verify).
//
//   bench_programming_speed                whole job, 60 000-byte image plus vectors, default frames (248)
//   bench_programming_speed job SIZE       the same with --frame-size SIZE (128: the library's file write)
//   bench_programming_speed frame [SIZE]   one write of SIZE bytes (default 128) with verify
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bootload/bootload_port.h"
#include "images/image_frames.h"
#include "realtime_board.h"

namespace {

using vantor::bench::ByteSeconds;
using vantor::bench::RealTimeBoard;
using Clock = std::chrono::steady_clock;

struct Measured {
    double seconds = 0;
    uint64_t wireBytes = 0;  // both directions
    uint64_t imageBytes = 0;
    double flashSeconds = 0;
    double pauseSeconds = 0;
};

void Report(const char* what, const Measured& m)
{
    const double wire = static_cast<double>(m.wireBytes) * ByteSeconds;
    const double fixed = m.flashSeconds + m.pauseSeconds;
    const double frameFloor = wire + fixed;
    const double absoluteFloor = 2.0 * static_cast<double>(m.imageBytes) * ByteSeconds + fixed;
    std::printf("%s\n", what);
    std::printf("  image bytes            %8llu\n", static_cast<unsigned long long>(m.imageBytes));
    std::printf("  bytes on the wire      %8llu (both directions)\n", static_cast<unsigned long long>(m.wireBytes));
    std::printf("  wire time              %8.3f s (11 bits a byte at %d baud)\n", wire, vantor::bench::Baud);
    std::printf("  simulated flash time   %8.3f s\n", m.flashSeconds);
    std::printf("  fixed adapter pauses   %8.3f s\n", m.pauseSeconds);
    std::printf("  frame floor            %8.3f s (every byte exchanged, flash, pauses)\n", frameFloor);
    std::printf("  absolute floor         %8.3f s (each image byte twice, flash, pauses)\n", absoluteFloor);
    std::printf("  measured               %8.3f s\n", m.seconds);
    std::printf("  measured/frame floor   %8.4f\n", m.seconds / frameFloor);
    std::printf("  measured/absolute      %8.4f\n", m.seconds / absoluteFloor);
    std::printf("  rest                   %8.3f s (%.3f ms per KB of wire traffic)\n", m.seconds - frameFloor,
                (m.seconds - frameFloor) * 1000.0 / (static_cast<double>(m.wireBytes) / 1024.0));
}

int OneFrame(uint32_t size)
{
    RealTimeBoard board;
    vantor::CBootloadPort port;
    if (!port.Open(board.Path(), vantor::bench::Baud) || !port.InitializeTarget(1) || !port.MassErase()) {
        std::fprintf(stderr, "%s\n", port.ErrorText().c_str());
        return 1;
    }
    vantor::Password erased;
    erased.fill(0xFF);
    if (!port.SetPassword(erased)) {
        std::fprintf(stderr, "%s\n", port.ErrorText().c_str());
        return 1;
    }
    uint8_t data[256];
    for (uint32_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 3);
    constexpr int Rounds = 20;
    const uint64_t bytesBefore = board.WireBytes();
    const double flashBefore = board.FlashSeconds();
    const auto start = Clock::now();
    for (uint32_t round = 0; round < Rounds; ++round)
        if (!port.TxData(0x2000u + round * size, data, size, 1)) {
            std::fprintf(stderr, "%s\n", port.ErrorText().c_str());
            return 1;
        }
    Measured m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count() / Rounds;
    m.wireBytes = (board.WireBytes() - bytesBefore) / Rounds;
    m.imageBytes = size;
    m.flashSeconds = (board.FlashSeconds() - flashBefore) / Rounds;
    const std::string what = "One " + std::to_string(size) + "-byte write with verify (mean of 20)";
    Report(what.c_str(), m);
    return 0;
}

int WholeJob(const std::string& frameSize)
{
    constexpr uint32_t Size = 60000;
    const std::string image = vantor::bench::WriteTestImage(Size);
    RealTimeBoard board;
    std::vector<std::string> arguments{"--port", board.Path(), "program", image};
    if (!frameSize.empty())
        arguments.insert(arguments.end(), {"--frame-size", frameSize});
    const vantor::bench::VantorRun run = vantor::bench::RunVantor(arguments);
    std::filesystem::remove(image);
    if (!run.ok) {
        std::fprintf(stderr, "vantor program failed\n");
        return 1;
    }
    Measured m;
    m.seconds = run.seconds;
    m.wireBytes = board.WireBytes();
    m.imageBytes = Size + vantor::bench::VectorBytes;
    m.flashSeconds = board.FlashSeconds();
    m.pauseSeconds = vantor::bench::ProgramPauseSeconds;
    const std::string frames = frameSize.empty() ? std::to_string(vantor::cli::DefaultFrameSize) : frameSize;
    const std::string what = "vantor program: 60 000-byte image plus vectors, write with verify, " + frames +
                             "-byte frames" + (frameSize.empty() ? " (default)" : "");
    Report(what.c_str(), m);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "job";
    const std::string size = argc > 2 ? argv[2] : "";
    if (mode == "frame") {
        const unsigned long bytes = size.empty() ? 128 : std::strtoul(size.c_str(), nullptr, 10);
        if (bytes == 0 || bytes > 250 || bytes % 2 != 0) {
            std::fprintf(stderr, "frame size: an even count up to 250\n");
            return 2;
        }
        return OneFrame(static_cast<uint32_t>(bytes));
    }
    if (mode == "job")
        return WholeJob(size);
    std::fprintf(stderr, "usage: bench_programming_speed [job [SIZE] | frame [SIZE]]\n");
    return 2;
}
