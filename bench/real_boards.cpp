// vantor on the loaders as TI documents them, at real wire timing (simulator in this process, the
// strict and documented options on), using what each loader offers.
//
//   bench_real_boards direct      F169 through direct DTR/RTS wiring (RFC 2217 on loopback), a
//                                 60 000-byte image plus vectors, `vantor program` with its
//                                 defaults (38400 baud after the unlock, the loader's own
//                                 verification of every write)
//   bench_real_boards f413        F413 through the adapter, its whole flash (8 KB at E000): the
//                                 loader's verification against --verify readback
//   bench_real_boards parallel [N]  N boards (default 8) as in `direct`, at once, against one
//   bench_real_boards f2619       F2619 (loader 2.1x, flash 2100-1FFFF): its whole flash,
//                                 122 624 bytes, half of it above FFFF, `vantor --high-memory
//                                 program` through the adapter at 9600 and direct at 38400
//   bench_real_boards change      F169 holding a 60 000-byte program, 1 KB of it changed: the
//                                 new image after a mass erase (the default) against the changed
//                                 kilobyte alone with --erase image, through the adapter and
//                                 through direct wiring
//
// The floor of a direct job is counted as what no host can go below on that loader: each image
// byte sent once at the rate the line reaches (the loader verifies, so nothing need come back),
// plus the simulated flash programming and erase time, plus the fixed pauses of the entry
// sequence and the final reset (TI gives their order; their lengths are the library's).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "realtime_board.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/loader_options.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/rfc2217_server.h"

namespace {

namespace sim = vantor::sim;
using vantor::bench::RunVantor;
using vantor::bench::VantorRun;

// Entry sequence: rest 20 ms, six edges of 20 ms, 250 ms for the loader to start; the reset: 20 ms
// with TEST at rest, a 20 ms pulse, 250 ms for the program to start.
constexpr double DirectPauseSeconds = 0.020 + 6 * 0.020 + 0.250 + 0.020 + 0.020 + 0.250;
constexpr double FastestBaud = 38400;

std::unique_ptr<sim::Msp430Target> Target(const char* profileName)
{
    sim::Msp430Profile profile = *sim::FindMsp430Profile(profileName);
    profile.options = sim::LoaderOptions::AsDocumented();
    return std::make_unique<sim::Msp430Target>(profile);
}

// A directly wired target at real wire timing, served as a network serial port.
class DirectBoard {
public:
    explicit DirectBoard(const char* profile) : target_(nullptr), device_(Options(), Target(profile)), server_(device_)
    {
        device_.WithTarget([&](sim::Target& t) { target_ = &static_cast<sim::Msp430Target&>(t); });
        server_.Start();
    }
    ~DirectBoard() { server_.Stop(); }
    std::string Port() const { return server_.PortName(); }
    void Load(uint16_t address, const std::vector<uint8_t>& bytes)
    {
        device_.WithTarget([&](sim::Target&) { target_->Load(address, bytes); });
    }
    double FlashSeconds()
    {
        double seconds = 0;
        device_.WithTarget(
            [&](sim::Target&) { seconds = std::chrono::duration<double>(target_->Statistics().FlashTime()).count(); });
        return seconds;
    }

private:
    static sim::DirectOptions Options()
    {
        sim::DirectOptions options;
        options.timing = sim::WireTiming::RealTime(9600);
        return options;
    }
    sim::Msp430Target* target_;
    sim::DirectWiring device_;
    sim::Rfc2217Server server_;
};

std::string Image(uint32_t start, uint32_t size)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("vantor-bench-real-" + std::to_string(start) + ".txt");
    std::ofstream out(path);
    auto run = [&](uint32_t address, uint32_t count) {
        char line[8];
        std::snprintf(line, sizeof line, "@%04X", address);
        out << line << "\n";
        for (uint32_t i = 0; i < count; ++i) {
            std::snprintf(line, sizeof line, "%02X", (address + i * 7 + i / 251) & 0x7F);
            out << line << (i % 16 == 15 || i + 1 == count ? "\n" : " ");
        }
    };
    run(start, size);
    if (start + size <= 0xFFE0)
        run(0xFFE0, 32);
    out << "q\n";
    return path.string();
}

int Direct()
{
    constexpr uint32_t Size = 60000;
    const std::string image = Image(0x1100, Size);
    DirectBoard board("F169");
    const VantorRun run = RunVantor({"-q", "--port", board.Port(), "--wiring", "direct", "program", image});
    std::filesystem::remove(image);
    if (!run.ok) {
        std::fprintf(stderr, "vantor program failed\n");
        return 1;
    }
    const double imageBytes = Size + 32;
    const double wire = imageBytes * 11.0 / FastestBaud;
    const double flash = board.FlashSeconds();
    const double floor = wire + flash + DirectPauseSeconds;
    std::printf("F169, direct wiring, vantor program (defaults): %u-byte image plus vectors\n", Size);
    std::printf("  image bytes once at 38400   %7.3f s\n", wire);
    std::printf("  simulated flash time        %7.3f s\n", flash);
    std::printf("  entry and reset pauses      %7.3f s\n", DirectPauseSeconds);
    std::printf("  floor                       %7.3f s\n", floor);
    std::printf("  measured                    %7.3f s\n", run.seconds);
    std::printf("  measured/floor              %7.4f\n", run.seconds / floor);
    return 0;
}

int F413()
{
    const std::string image = Image(0xE000, 0x2000);
    double seconds[2] = {0, 0};
    const char* modes[2] = {"auto", "readback"};
    for (int i = 0; i < 2; ++i) {
        sim::AdapterOptions options;
        options.timing = sim::WireTiming::RealTime(9600);
        auto adapter = std::make_unique<sim::Adapter>(options, Target("F413"));
        sim::PtyServer server(*adapter);
        server.Start();
        const VantorRun run = RunVantor({"-q", "--port", server.DevicePath(), "program", "--verify", modes[i], image});
        server.Stop();
        if (!run.ok) {
            std::fprintf(stderr, "vantor program --verify %s failed\n", modes[i]);
            return 1;
        }
        seconds[i] = run.seconds;
    }
    std::filesystem::remove(image);
    std::printf("F413 through the adapter, whole flash (8192 bytes), vantor program\n");
    std::printf("  loader's verification       %7.3f s\n", seconds[0]);
    std::printf("  --verify readback           %7.3f s\n", seconds[1]);
    std::printf("  readback/loader             %7.4f\n", seconds[1] / seconds[0]);
    return 0;
}

// The whole flash of the F2619, through the adapter and through direct wiring. The adapter's floor
// is the programming_speed one: every byte exchanged at 9600, the flash time and the adapter's
// pauses; the direct one as Direct's above. Beside each, the floor of the image bytes alone
// (sent once, since the loader verifies its writes).
int F2619()
{
    constexpr uint32_t Start = 0x2100;
    constexpr uint32_t Size = 0x20000 - Start;
    if (sim::FindMsp430Profile("F2619") == nullptr) {
        std::fprintf(stderr, "the simulator has no F2619 profile\n");
        return 1;
    }
    const std::string image = Image(Start, Size);
    sim::AdapterOptions options;
    options.timing = sim::WireTiming::RealTime(9600);
    auto adapterTarget = Target("F2619");
    sim::Msp430Target* target = adapterTarget.get();  // owned by the adapter
    sim::Adapter adapter(options, std::move(adapterTarget));
    sim::PtyServer server(adapter);
    server.Start();
    const VantorRun viaAdapter = RunVantor({"-q", "--port", server.DevicePath(), "--high-memory", "program", image});
    server.Stop();
    double adapterFlash = 0;
    adapter.WithTarget(
        [&](sim::Target&) { adapterFlash = std::chrono::duration<double>(target->Statistics().FlashTime()).count(); });
    const double adapterWire =
        static_cast<double>(adapter.Recorded().Counts().bytes + adapter.BytesSent()) * 11.0 / 9600;

    DirectBoard board("F2619");
    const VantorRun direct =
        RunVantor({"-q", "--port", board.Port(), "--wiring", "direct", "--high-memory", "program", image});
    std::filesystem::remove(image);
    if (!viaAdapter.ok || !direct.ok) {
        std::fprintf(stderr, "vantor program failed\n");
        return 1;
    }
    const double adapterFloor = adapterWire + adapterFlash + vantor::bench::ProgramPauseSeconds;
    const double adapterImageFloor = Size * 11.0 / 9600 + adapterFlash + vantor::bench::ProgramPauseSeconds;
    const double directFlash = board.FlashSeconds();
    const double directFloor = Size * 11.0 / FastestBaud + directFlash + DirectPauseSeconds;
    std::printf("F2619, whole flash 2100-1FFFF (%u bytes), vantor --high-memory program\n", Size);
    std::printf("  adapter, 9600 baud\n");
    std::printf("    bytes exchanged at 9600   %7.3f s\n", adapterWire);
    std::printf("    simulated flash time      %7.3f s\n", adapterFlash);
    std::printf("    frame floor               %7.3f s (every byte exchanged, flash, pauses)\n", adapterFloor);
    std::printf("    image floor               %7.3f s (each image byte once, flash, pauses)\n", adapterImageFloor);
    std::printf("    measured                  %7.3f s\n", viaAdapter.seconds);
    std::printf("    measured/frame floor      %7.4f\n", viaAdapter.seconds / adapterFloor);
    std::printf("    measured/image floor      %7.4f\n", viaAdapter.seconds / adapterImageFloor);
    std::printf("  direct wiring, 38400 baud after the unlock\n");
    std::printf("    image bytes once at 38400 %7.3f s\n", Size * 11.0 / FastestBaud);
    std::printf("    simulated flash time      %7.3f s\n", directFlash);
    std::printf("    floor                     %7.3f s\n", directFloor);
    std::printf("    measured                  %7.3f s\n", direct.seconds);
    std::printf("    measured/floor            %7.4f\n", direct.seconds / directFloor);
    return 0;
}

// A TI-TXT file of the runs of memory given as (address, bytes).
std::string TextFile(const std::string& name, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& runs)
{
    const auto path = std::filesystem::temp_directory_path() / ("vantor-bench-change-" + name + ".txt");
    std::ofstream out(path);
    for (const auto& [address, bytes] : runs) {
        char line[8];
        std::snprintf(line, sizeof line, "@%04X", address);
        out << line << "\n";
        for (size_t i = 0; i < bytes.size(); ++i) {
            std::snprintf(line, sizeof line, "%02X", bytes[i]);
            out << line << (i % 16 == 15 || i + 1 == bytes.size() ? "\n" : " ");
        }
    }
    out << "q\n";
    return path.string();
}

std::vector<uint8_t> Program(uint32_t start, uint32_t size, uint32_t salt)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((start + i * 7 + i / 251 + salt) & 0x7F);
    return bytes;
}

// The time of each of the two ways to bring a board from the old program to the new one.
struct ChangeTimes {
    double mass = 0;
    double image = 0;
};

int Change()
{
    constexpr uint32_t Start = 0x1100;
    constexpr uint32_t Size = 60000;
    constexpr uint32_t Changed = 0x8000;
    constexpr uint32_t ChangedSize = 1024;
    const std::vector<uint8_t> oldCode = Program(Start, Size, 0);
    const std::vector<uint8_t> vectors = Program(0xFFE0, 32, 0);
    std::vector<uint8_t> newCode = oldCode;
    const std::vector<uint8_t> change = Program(Changed, ChangedSize, 0x33);
    std::copy(change.begin(), change.end(), newCode.begin() + (Changed - Start));
    const std::string old = TextFile("old", {{0xFFE0, vectors}});
    const std::string whole = TextFile("new", {{Start, newCode}, {0xFFE0, vectors}});
    const std::string kilobyte = TextFile("kilobyte", {{Changed, change}});
    const auto programmed = [&](auto& load) {
        load(Start, oldCode);
        load(0xFFE0, vectors);
    };
    ChangeTimes adapter;
    ChangeTimes direct;
    bool ok = true;
    for (const bool image : {false, true}) {
        const std::vector<std::string> how =
            image ? std::vector<std::string>{"program", "--erase", "image", "--password-file", old, kilobyte}
                  : std::vector<std::string>{"program", whole};
        {
            sim::AdapterOptions options;
            options.timing = sim::WireTiming::RealTime(9600);
            auto target = Target("F169");
            auto load = [&](uint32_t address, const std::vector<uint8_t>& bytes) {
                target->Load(static_cast<uint16_t>(address), bytes);
            };
            programmed(load);
            auto board = std::make_unique<sim::Adapter>(options, std::move(target));
            sim::PtyServer server(*board);
            server.Start();
            std::vector<std::string> arguments{"-q", "--port", server.DevicePath()};
            arguments.insert(arguments.end(), how.begin(), how.end());
            const VantorRun run = RunVantor(arguments);
            server.Stop();
            ok = ok && run.ok;
            (image ? adapter.image : adapter.mass) = run.seconds;
        }
        DirectBoard board("F169");
        auto load = [&](uint32_t address, const std::vector<uint8_t>& bytes) {
            board.Load(static_cast<uint16_t>(address), bytes);
        };
        programmed(load);
        std::vector<std::string> arguments{"-q", "--port", board.Port(), "--wiring", "direct"};
        arguments.insert(arguments.end(), how.begin(), how.end());
        const VantorRun run = RunVantor(arguments);
        ok = ok && run.ok;
        (image ? direct.image : direct.mass) = run.seconds;
    }
    for (const std::string& file : {old, whole, kilobyte})
        std::filesystem::remove(file);
    if (!ok) {
        std::fprintf(stderr, "vantor program failed\n");
        return 1;
    }
    std::printf("F169 holding a %u-byte program plus vectors; %u bytes of it at %04X changed\n", Size, ChangedSize,
                Changed);
    std::printf("                              adapter (9600)  direct (38400)\n");
    std::printf("  mass erase, whole image     %9.3f s     %9.3f s\n", adapter.mass, direct.mass);
    std::printf("  --erase image, the 1 KB     %9.3f s     %9.3f s\n", adapter.image, direct.image);
    std::printf("  mass/image                  %9.2f       %9.2f\n", adapter.mass / adapter.image,
                direct.mass / direct.image);
    return 0;
}

int Parallel(unsigned long count)
{
    const std::string image = Image(0x1100, 60000);
    std::vector<std::unique_ptr<DirectBoard>> boards;
    for (unsigned long i = 0; i < count; ++i)
        boards.push_back(std::make_unique<DirectBoard>("F169"));
    auto program = [&](unsigned long n) {
        std::vector<std::string> arguments{"-q", "--wiring", "direct"};
        for (unsigned long i = 0; i < n; ++i)
            arguments.insert(arguments.end(), {"--port", boards[i]->Port()});
        arguments.insert(arguments.end(), {"program", image});
        return RunVantor(arguments);
    };
    const VantorRun one = program(1);
    const VantorRun all = program(count);
    std::filesystem::remove(image);
    if (!one.ok || !all.ok) {
        std::fprintf(stderr, "vantor program failed\n");
        return 1;
    }
    std::printf("F169, direct wiring, 60 000-byte image: one board against %lu at once\n", count);
    std::printf("  one board                   %7.3f s\n", one.seconds);
    std::printf("  %2lu boards                   %7.3f s\n", count, all.seconds);
    std::printf("  ratio                       %7.4f\n", all.seconds / one.seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "direct";
    if (mode == "direct")
        return Direct();
    if (mode == "f413")
        return F413();
    if (mode == "f2619")
        return F2619();
    if (mode == "change")
        return Change();
    if (mode == "parallel") {
        const unsigned long count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 8;
        if (count < 2 || count > 64) {
            std::fprintf(stderr, "parallel: 2 to 64 boards\n");
            return 2;
        }
        return Parallel(count);
    }
    std::fprintf(stderr, "usage: bench_real_boards [direct | f413 | f2619 | change | parallel [N]]\n");
    return 2;
}
