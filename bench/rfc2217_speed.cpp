// What the network costs: the same write-with-verify job through the exports, at real wire timing,
// once over the simulator's pseudo-terminal and once over its RFC 2217 server on loopback. The
// wire at 9600 baud dominates both; the ratio shows what Telnet framing, the acknowledged line
// requests and the purge round trips add.
//
//   bench_rfc2217_speed [KB]     image size in KB (default 60)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "vantor.h"
#include "vantor_sim/adapter.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/pty_server.h"
#include "vantor_sim/rfc2217_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int Baud = 9600;

vantor::sim::AdapterOptions RealTime()
{
    vantor::sim::AdapterOptions options;
    options.timing = vantor::sim::WireTiming::RealTime(Baud);
    return options;
}

std::string Error()
{
    char text[1024];
    GetLastError_VANTOR(text, sizeof text);
    return text;
}

// Seconds for open, start of the bootloader, mass erase, password, write with verify, close.
double Job(const std::string& portName, const std::string& image)
{
    const auto start = Clock::now();
    const std::vector<uint8_t> erased(32, 0xFF);
    if (!Open_VANTOR(portName.c_str(), Baud) || !InitializeTarget_VANTOR(1) || !MassErase_VANTOR() ||
        !SetPasswordData_VANTOR(erased.data()) || !WriteFile_VANTOR(image.c_str(), VantorFileTiTxt, 1)) {
        std::fprintf(stderr, "%s: %s\n", portName.c_str(), Error().c_str());
        std::exit(1);
    }
    Close_VANTOR();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int kilobytes = argc > 1 ? std::atoi(argv[1]) : 60;
    if (kilobytes < 1 || kilobytes > 60) {
        std::fprintf(stderr, "image size from 1 to 60 KB\n");
        return 2;
    }
    const fs::path image = fs::temp_directory_path() / ("vantor-rfc2217-bench-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(image);
        out << "@1100\n";
        const int size = kilobytes * 1000;
        for (int i = 0; i < size; ++i) {
            char text[4];
            std::snprintf(text, sizeof text, "%02X", (i * 13 + i / 251) & 0xFF);
            out << text << ((i % 16 == 15 || i + 1 == size) ? '\n' : ' ');
        }
        out << "q\n";
    }

    double overPty = 0;
    double overNetwork = 0;
    {
        vantor::sim::Adapter adapter(RealTime(), std::make_unique<vantor::sim::Msp430Target>());
        vantor::sim::PtyServer server(adapter);
        if (!server.Start()) {
            std::fprintf(stderr, "%s\n", server.ErrorText().c_str());
            return 1;
        }
        overPty = Job(server.DevicePath(), image.string());
    }
    {
        vantor::sim::Adapter adapter(RealTime(), std::make_unique<vantor::sim::Msp430Target>());
        vantor::sim::Rfc2217Server server(adapter);
        if (!server.Start()) {
            std::fprintf(stderr, "%s\n", server.ErrorText().c_str());
            return 1;
        }
        overNetwork = Job(server.PortName(), image.string());
    }
    fs::remove(image);
    std::printf("%d KB write with verify at %d baud, real wire timing\n", kilobytes, Baud);
    std::printf("  pseudo-terminal        %8.3f s\n", overPty);
    std::printf("  RFC 2217 on loopback   %8.3f s\n", overNetwork);
    std::printf("  ratio                  %8.4f\n", overNetwork / overPty);
    return 0;
}
