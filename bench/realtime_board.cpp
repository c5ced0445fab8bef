#include "realtime_board.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vantor::bench {

namespace {

sim::AdapterOptions RealTimeOptions()
{
    sim::AdapterOptions options;
    options.timing = sim::WireTiming::RealTime(Baud);
    return options;
}

void WriteRun(std::ofstream& out, uint32_t address, uint32_t count)
{
    char line[16];
    std::snprintf(line, sizeof line, "@%04X\n", address);
    out << line;
    for (uint32_t i = 0; i < count; ++i) {
        // Neighbours always differ, so no frame is all 0xFF: every frame is written.
        std::snprintf(line, sizeof line, "%02X%c", (address + i * 13) & 0xFF,
                      (i % 16 == 15 || i + 1 == count) ? '\n' : ' ');
        out << line;
    }
}

}  // namespace

RealTimeBoard::RealTimeBoard()
    : target_(new sim::Msp430Target()), adapter_(RealTimeOptions(), std::unique_ptr<sim::Target>(target_)),
      server_(adapter_)
{
    server_.Start();
}

double RealTimeBoard::FlashSeconds()
{
    double seconds = 0;
    adapter_.WithTarget(
        [&](sim::Target&) { seconds = std::chrono::duration<double>(target_->Statistics().FlashTime()).count(); });
    return seconds;
}

uint64_t RealTimeBoard::WireBytes() const
{
    return adapter_.Recorded().Counts().bytes + adapter_.BytesSent();
}

std::string WriteTestImage(uint32_t size)
{
    namespace fs = std::filesystem;
    const fs::path image = fs::temp_directory_path() / ("vantor-bench-" + std::to_string(::getpid()) + ".txt");
    std::ofstream out(image);
    WriteRun(out, 0x1100, size);
    WriteRun(out, 0xFFE0, VectorBytes);
    out << "q\n";
    return image.string();
}

VantorRun RunVantor(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>("vantor")};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(VANTOR_PROGRAM, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, seconds};
}

}  // namespace vantor::bench
