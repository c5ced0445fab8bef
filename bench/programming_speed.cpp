// How close programming comes to what the wire allows. At 9600 baud with even parity a byte costs
// 11 bit times; the floor is every byte exchanged in both directions at that cost, plus the
// simulated flash programming and erase times, plus the adapter's fixed pauses. The simulator runs
// at real wire timing in this process; the host is either `vantor program` as a separate process
// (the whole production job) or the port object here (one 128-byte write with verify).
//
//   bench_programming_speed            whole job, 60 000-byte image plus vectors
//   bench_programming_speed frame      one 128-byte write with verify
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bootload_port.h"
#include "vantor_sim/adapter.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/pty_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Baud = 9600;
constexpr double ByteSeconds = 11.0 / Baud;

vantor::sim::AdapterOptions RealTimeOptions()
{
    vantor::sim::AdapterOptions options;
    options.timing = vantor::sim::WireTiming::RealTime(Baud);
    return options;
}

struct Board {
    Board()
        : target(new vantor::sim::Msp430Target()),
          adapter(RealTimeOptions(), std::unique_ptr<vantor::sim::Target>(target)), server(adapter)
    {
        server.Start();
    }
    double FlashSeconds()
    {
        double seconds = 0;
        adapter.WithTarget([&](vantor::sim::Target&) {
            seconds = std::chrono::duration<double>(target->Statistics().FlashTime()).count();
        });
        return seconds;
    }
    uint64_t WireBytes() const { return adapter.Recorded().Counts().bytes + adapter.BytesSent(); }

    vantor::sim::Msp430Target* target;  // owned by the adapter
    vantor::sim::Adapter adapter;
    vantor::sim::PtyServer server;
};

void Report(const char* what, double measured, double wireSeconds, double flashSeconds, double pauseSeconds,
            uint64_t bytes)
{
    const double floor = wireSeconds + flashSeconds + pauseSeconds;
    std::printf("%s\n", what);
    std::printf("  bytes on the wire      %8llu (both directions)\n", static_cast<unsigned long long>(bytes));
    std::printf("  wire time              %8.3f s (11 bits a byte at %d baud)\n", wireSeconds, Baud);
    std::printf("  simulated flash time   %8.3f s\n", flashSeconds);
    std::printf("  fixed adapter pauses   %8.3f s\n", pauseSeconds);
    std::printf("  floor                  %8.3f s\n", floor);
    std::printf("  measured               %8.3f s\n", measured);
    std::printf("  ratio                  %8.4f\n", measured / floor);
    std::printf("  rest                   %8.3f s (%.3f ms per KB of wire traffic)\n", measured - floor,
                (measured - floor) * 1000.0 / (static_cast<double>(bytes) / 1024.0));
}

int OneFrame()
{
    Board board;
    vantor::CBootloadPort port;
    if (!port.Open(board.server.DevicePath(), Baud) || !port.InitializeTarget(1) || !port.MassErase()) {
        std::fprintf(stderr, "%s\n", port.ErrorText().c_str());
        return 1;
    }
    vantor::Password erased;
    erased.fill(0xFF);
    if (!port.SetPassword(erased)) {
        std::fprintf(stderr, "%s\n", port.ErrorText().c_str());
        return 1;
    }
    uint8_t data[128];
    for (int i = 0; i < 128; ++i)
        data[i] = static_cast<uint8_t>(i * 3);
    constexpr int Rounds = 20;
    const uint64_t bytesBefore = board.WireBytes();
    const double flashBefore = board.FlashSeconds();
    const auto start = Clock::now();
    for (int round = 0; round < Rounds; ++round)
        if (!port.TxData(0x2000u + static_cast<uint32_t>(round) * 128u, data, 128, 1)) {
            std::fprintf(stderr, "%s\n", port.ErrorText().c_str());
            return 1;
        }
    const double measured = std::chrono::duration<double>(Clock::now() - start).count() / Rounds;
    const uint64_t bytes = (board.WireBytes() - bytesBefore) / Rounds;
    Report("One 128-byte write with verify (mean of 20)", measured, static_cast<double>(bytes) * ByteSeconds,
           (board.FlashSeconds() - flashBefore) / Rounds, 0.0, bytes);
    return 0;
}

int WholeJob()
{
    namespace fs = std::filesystem;
    const fs::path image = fs::temp_directory_path() / ("vantor-bench-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(image);
        constexpr uint32_t Start = 0x1100;
        constexpr uint32_t Size = 60000;
        auto run = [&](uint32_t address, uint32_t count) {
            char line[16];
            std::snprintf(line, sizeof line, "@%04X\n", address);
            out << line;
            for (uint32_t i = 0; i < count; ++i) {
                std::snprintf(line, sizeof line, "%02X%c", (address + i * 13) & 0xFF,
                              (i % 16 == 15 || i + 1 == count) ? '\n' : ' ');
                out << line;
            }
        };
        run(Start, Size);
        run(0xFFE0, 32);
        out << "q\n";
    }
    Board board;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(VANTOR_PROGRAM, "vantor", "--port", board.server.DevicePath().c_str(), "program", image.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double measured = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove(image);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "vantor program failed\n");
        return 1;
    }
    // Opening powers down (200 ms), identifying the adapter (500 ms), starting the bootloader with
    // a power cycle (1300 ms), powering down at the end (200 ms).
    const double pauses = 2.2;
    const uint64_t bytes = board.WireBytes();
    Report("vantor program: 60 000-byte image plus vectors, write with verify", measured,
           static_cast<double>(bytes) * ByteSeconds, board.FlashSeconds(), pauses, bytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "frame")
        return OneFrame();
    return WholeJob();
}
