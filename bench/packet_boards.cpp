// vantor on the 5xx/6xx and FRxx packet loaders at real wire timing, every figure in one run: the
// simulated parts (in this process, behind direct wiring, served as network serial ports that carry
// DTR and RTS, so the entry sequence runs on the lines) programmed by `vantor program` as a user
// runs it, each time set against the floor of the frames that job cannot do without.
//
//   bench_packet_boards [SECTION...]   f5438a  F5438A, its whole flash (256 KB): defaults, --verify
//                                              readback, --baud 9600
//                                      fr5969  FR5969, its whole main FRAM (63 KB): the same three
//                                      parallel  8 FR5969 boards at once against one
//                                      auto    what --family auto adds to identify and to program
//                                      (default: all four, in this order)
//
// The floor of a job is counted from the packets of the shortest exchange that does what the job
// does (SLAU319 section 3.2 and SLAU550 section 4.1.2 give the framing: 80, two length bytes, the
// core command, two CRC bytes; one acknowledge byte back; data answers 3A and messages 3B in the
// same frame): at 9600 baud the erase, the erased password and the rate change; at the fast rate the
// image in fast-write packets that fill the loader's buffer and one CRC check for each piece of each
// range the command's 16-bit length allows (or, with --verify readback, the image read back in
// answers that fill the buffer); every byte 11 bits (8E1); plus the part's own time the model
// reports (erase and write), and the fixed pauses of the entry sequence and the final reset, whose
// order TI gives and whose lengths are the library's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "realtime_board.h"
#include "vantor_sim/bsl5_profile.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/rfc2217_server.h"

namespace {

namespace sim = vantor::sim;
using vantor::bench::RunVantor;
using vantor::bench::VantorRun;

constexpr double StartBaud = 9600;
constexpr double FastBaud = 115200;
constexpr double BitsPerByte = 11;  // start, 8 data, even parity, stop
// The library's entry sequence through direct wiring (rest, six edges, the loader's start) and its
// final reset (TEST at rest, the pulse, the program's start), in seconds.
constexpr double PauseSeconds = 0.020 + 6 * 0.020 + 0.250 + 0.020 + 0.020 + 0.250;

// The packet's framing around its core command: 80, NL, NH before it, CKL, CKH after it.
constexpr uint64_t Framing = 5;
constexpr uint64_t Ack = 1;
constexpr uint64_t Message = Framing + 2;  // 3B and its code
constexpr uint64_t AddressCore = 4;        // the command and a 24-bit address
constexpr uint64_t CrcPiece = 0xFFFF;      // the CRC command's length field

constexpr uint8_t OldProgram = 0x5A;

// The password of a part that holds the old program, as --password takes it.
std::string OldPassword()
{
    std::string text;
    for (int i = 0; i < 32; ++i)
        text += "5A";
    return text;
}

// A simulated packet-loader part behind direct wiring at real timing, on its own network port.
class PacketBoard {
public:
    explicit PacketBoard(const char* profileName)
        : profile_(*sim::FindBsl5Profile(profileName)), device_(Options(), std::make_unique<sim::Bsl5Target>(profile_)),
          server_(device_)
    {
        device_.WithTarget([&](sim::Target& t) { target_ = &static_cast<sim::Bsl5Target&>(t); });
        server_.Start();
    }
    ~PacketBoard() { server_.Stop(); }
    PacketBoard(const PacketBoard&) = delete;
    PacketBoard& operator=(const PacketBoard&) = delete;

    std::string Port() const { return server_.PortName(); }
    const sim::Bsl5Profile& Profile() const { return profile_; }
    // A programmed part: its whole main memory (and so its vectors, the password) holds something
    // other than the image.
    void Program(uint32_t first, uint32_t size)
    {
        device_.WithTarget([&](sim::Target&) { target_->Load(first, std::vector<uint8_t>(size, OldProgram)); });
    }
    bool Holds(uint32_t first, const std::vector<uint8_t>& bytes)
    {
        bool same = false;
        device_.WithTarget([&](sim::Target&) { same = target_->Dump(first, bytes.size()) == bytes; });
        return same;
    }
    // The longest pauses between the host's packets: what the line waited for, after which command.
    std::string LongestPauses(std::size_t count) const
    {
        struct Gap {
            double seconds;
            uint8_t after;
        };
        std::vector<Gap> gaps;
        const std::vector<sim::ReceivedByte> bytes = device_.Recorded().Bytes();
        std::optional<sim::TimePoint> lastEnd;
        uint8_t lastCommand = 0;
        for (std::size_t i = 0; i + 3 < bytes.size();) {
            if (bytes[i].value != 0x80) {
                ++i;
                continue;
            }
            const auto length = static_cast<std::size_t>(bytes[i + 1].value | (bytes[i + 2].value << 8));
            const std::size_t end = i + 3 + length + 2;
            if (end > bytes.size())
                break;
            if (lastEnd)
                gaps.push_back({std::chrono::duration<double>(bytes[i].complete - *lastEnd).count(), lastCommand});
            lastEnd = bytes[end - 1].complete;
            lastCommand = bytes[i + 3].value;
            i = end;
        }
        std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.seconds > b.seconds; });
        std::string text;
        char piece[48];
        for (std::size_t i = 0; i < std::min(count, gaps.size()); ++i) {
            std::snprintf(piece, sizeof piece, "%s%.3f s after %02X", i ? ", " : "", gaps[i].seconds, gaps[i].after);
            text += piece;
        }
        return text;
    }
    // The part's own time so far as the model counts it (erase, programming).
    double PartSeconds()
    {
        double seconds = 0;
        device_.WithTarget([&](sim::Target&) { seconds = PartTime(*target_); });
        return seconds;
    }

private:
    static sim::DirectOptions Options()
    {
        sim::DirectOptions options;
        options.timing = sim::WireTiming::RealTime(9600);
        options.record.bytes = 1u << 20;  // a whole job, 256 KB image and all
        return options;
    }
    static double PartTime(const sim::Bsl5Target& target)
    {
        // The flash parts' programming and erase times (the model takes them from the data sheet),
        // and the FRAM parts' silent erase, which the host must wait out as the part hears nothing.
        const sim::Bsl5Profile& p = target.Profile();
        const bool silentErase = p.family == sim::Bsl5Family::FramFr5 || p.family == sim::Bsl5Family::FramFr4;
        const double pauses = silentErase ? static_cast<double>(target.Statistics().massErases) *
                                                std::chrono::duration<double>(p.erasePause).count()
                                          : 0.0;
        return std::chrono::duration<double>(target.Statistics().FlashTime()).count() + pauses;
    }

    sim::Bsl5Profile profile_;
    sim::Bsl5Target* target_ = nullptr;
    sim::DirectWiring device_;
    sim::Rfc2217Server server_;
};

// The main memory of the part, where an image that fills it lies.
std::pair<uint32_t, uint32_t> MainMemory(const sim::Bsl5Profile& profile)
{
    for (const sim::Bsl5Region& region : profile.regions)
        if (region.kind == sim::Bsl5MemoryKind::MainFlash || region.kind == sim::Bsl5MemoryKind::MainFram)
            return {region.first, region.last - region.first + 1};
    return {0, 0};
}

std::vector<uint8_t> Pattern(uint32_t first, uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((first + i * 7 + i / 251) & 0x7F);
    return bytes;
}

std::string WriteImage(const char* name, uint32_t first, const std::vector<uint8_t>& bytes)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("vantor-bench-packet-" + std::string(name) + ".txt");
    std::ofstream out(path);
    char text[16];
    std::snprintf(text, sizeof text, "@%X\n", first);
    out << text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(text, sizeof text, "%02X%c", bytes[i], (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ');
        out << text;
    }
    out << "q\n";
    return path.string();
}

uint64_t Pieces(uint64_t length, uint64_t piece)
{
    return (length + piece - 1) / piece;
}

// The bytes of the shortest exchange, at the start rate and at the job's rate.
struct Floor {
    uint64_t slowBytes = 0;
    uint64_t fastBytes = 0;
    double baud = FastBaud;
    double partSeconds = 0;

    double WireSeconds() const
    {
        return static_cast<double>(slowBytes) * BitsPerByte / StartBaud +
               static_cast<double>(fastBytes) * BitsPerByte / baud;
    }
    double Seconds() const { return WireSeconds() + partSeconds + PauseSeconds; }
};

enum class Verify { Crc, Readback };

Floor FloorOf(const sim::Bsl5Profile& profile, uint64_t imageBytes, Verify verify, double baud)
{
    const uint64_t password = Framing + 1 + 32 + Ack + Message;
    const uint64_t massErase = Framing + 1 + Ack;
    Floor floor;
    floor.baud = baud;
    switch (profile.family) {
    case sim::Bsl5Family::Flash5xx:
    case sim::Bsl5Family::FramFr23: floor.slowBytes = massErase + Message + password; break;
    // No answer to the mass erase: the acknowledge, then silence while the part erases.
    case sim::Bsl5Family::FramFr5: floor.slowBytes = massErase + password; break;
    // No mass erase: the erased password erases a programmed part (acknowledged, then silent), then
    // the erased password again.
    case sim::Bsl5Family::FramFr4: floor.slowBytes = (Framing + 1 + 32 + Ack) + password; break;
    }
    const uint64_t blockData = profile.bufferSize - AddressCore;
    if (baud != StartBaud)
        floor.slowBytes += Framing + 2 + Ack;  // command 52 and its rate code
    floor.fastBytes = imageBytes + Pieces(imageBytes, blockData) * (Framing + AddressCore);
    if (verify == Verify::Crc) {
        floor.fastBytes += Pieces(imageBytes, CrcPiece) * (Framing + AddressCore + 2 + Ack + Framing + 3);
    } else {
        const uint64_t answerData = profile.bufferSize - 1;  // 3A and the data fill the buffer
        floor.fastBytes +=
            imageBytes + Pieces(imageBytes, answerData) * (Framing + AddressCore + 2 + Ack + Framing + 1);
    }
    return floor;
}

std::vector<std::string> Arguments(const std::vector<const PacketBoard*>& boards, const char* family,
                                   std::vector<std::string> tail)
{
    std::vector<std::string> arguments{"-q", "--wiring", "direct", "--family", family};
    for (const PacketBoard* board : boards)
        arguments.insert(arguments.end(), {"--port", board->Port()});
    arguments.insert(arguments.end(), tail.begin(), tail.end());
    return arguments;
}

void Line(const char* what, double seconds, double floor)
{
    if (floor > 0)
        std::printf("  %-34s %8.3f s   floor %8.3f s   %6.4fx\n", what, seconds, floor, seconds / floor);
    else
        std::printf("  %-34s %8.3f s\n", what, seconds);
}

struct Job {
    const char* what;
    std::vector<std::string> options;  // before the image
    Verify verify;
    double baud;
};

// The three jobs on one part, each on a freshly programmed board.
bool ThreeJobs(const char* profileName, const char* family)
{
    const sim::Bsl5Profile& profile = *sim::FindBsl5Profile(profileName);
    const auto [first, size] = MainMemory(profile);
    const std::vector<uint8_t> bytes = Pattern(first, size);
    const std::string image = WriteImage(profileName, first, bytes);
    std::printf("%s through direct wiring, vantor --family %s program: its whole main memory, %u bytes at %X\n",
                profileName, family, size, first);
    const Job jobs[] = {
        {"defaults (115200, CRC check)", {}, Verify::Crc, FastBaud},
        {"--verify readback", {"--verify", "readback"}, Verify::Readback, FastBaud},
        {"--baud 9600", {"--baud", "9600"}, Verify::Crc, StartBaud},
    };
    bool ok = true;
    for (const Job& job : jobs) {
        PacketBoard board(profileName);
        board.Program(first, size);
        std::vector<std::string> tail{"program"};
        tail.insert(tail.end(), job.options.begin(), job.options.end());
        tail.push_back(image);
        const VantorRun run = RunVantor(Arguments({&board}, family, tail));
        Floor floor = FloorOf(profile, size, job.verify, job.baud);
        if (!run.ok || !board.Holds(first, bytes)) {
            // The floor as the part's whole programming would make it: every word once.
            floor.partSeconds =
                std::chrono::duration<double>(profile.wordProgramTime).count() * (size / 2.0) +
                std::chrono::duration<double>(profile.eraseTime).count() +
                (profile.family == sim::Bsl5Family::FramFr5 ? std::chrono::duration<double>(profile.erasePause).count()
                                                            : 0.0);
            std::printf("  %-34s failed%s after %.3f s (floor %.3f s)\n", job.what,
                        run.ok ? ": the part does not hold the image" : "", run.seconds, floor.Seconds());
            ok = false;
            continue;
        }
        floor.partSeconds = board.PartSeconds();
        Line(job.what, run.seconds, floor.Seconds());
        if (&job == &jobs[0])
            std::printf("  %-34s %s\n", "  longest pauses between packets:", board.LongestPauses(3).c_str());
        if (&job == &jobs[0])
            std::printf("  %-34s %8.3f s wire (%llu bytes at 9600, %llu at 115200), %.3f s part, %.3f s pauses\n",
                        "  its floor:", floor.WireSeconds(), static_cast<unsigned long long>(floor.slowBytes),
                        static_cast<unsigned long long>(floor.fastBytes), floor.partSeconds, PauseSeconds);
    }
    std::filesystem::remove(image);
    return ok;
}

bool Parallel(unsigned count)
{
    const char* profileName = "FR5969";
    const sim::Bsl5Profile& profile = *sim::FindBsl5Profile(profileName);
    const auto [first, size] = MainMemory(profile);
    const std::vector<uint8_t> bytes = Pattern(first, size);
    const std::string image = WriteImage("parallel", first, bytes);
    std::vector<std::unique_ptr<PacketBoard>> boards;
    std::vector<const PacketBoard*> all;
    for (unsigned i = 0; i < count; ++i) {
        boards.push_back(std::make_unique<PacketBoard>(profileName));
        boards.back()->Program(first, size);
        all.push_back(boards.back().get());
    }
    const VantorRun one = RunVantor(Arguments({all[0]}, "frxx", {"program", image}));
    for (auto& board : boards)
        board->Program(first, size);
    const VantorRun many = RunVantor(Arguments(all, "frxx", {"program", image}));
    std::filesystem::remove(image);
    bool held = true;
    for (auto& board : boards)
        held = board->Holds(first, bytes) && held;
    std::printf("%s, vantor --family frxx program (defaults), %u bytes, one board against %u at once\n", profileName,
                size, count);
    if (!one.ok || !many.ok || !held) {
        std::printf("  failed\n");
        return false;
    }
    Line("one board", one.seconds, 0);
    Line((std::to_string(count) + " boards at once").c_str(), many.seconds, 0);
    std::printf("  %-34s %8.4f\n", "ratio", many.seconds / one.seconds);
    return true;
}

// The same job with the family given and with --family auto, each on a fresh board; the
// difference is what telling the loader apart costs.
bool Detection()
{
    struct Case {
        const char* part;
        const char* family;
        bool program;
    };
    const Case cases[] = {{"F5438A", "5xx", false}, {"FR5969", "frxx", false}, {"FR5969", "frxx", true}};
    std::printf("What --family auto adds (the same job with the family given, then automatic)\n");
    bool ok = true;
    for (const Case& c : cases) {
        const sim::Bsl5Profile& profile = *sim::FindBsl5Profile(c.part);
        const auto [first, size] = MainMemory(profile);
        const std::vector<uint8_t> bytes = Pattern(first, size);
        const std::string image = WriteImage("auto", first, bytes);
        double seconds[2] = {0, 0};
        const char* families[2] = {c.family, "auto"};
        for (int i = 0; i < 2; ++i) {
            PacketBoard board(c.part);
            board.Program(first, size);
            // identify with the password the part holds: the loader is heard, unlocked and read.
            const std::vector<std::string> tail =
                c.program ? std::vector<std::string>{"program", image}
                          : std::vector<std::string>{"identify", "--password", OldPassword()};
            const VantorRun run = RunVantor(Arguments({&board}, families[i], tail));
            ok = ok && run.ok;
            seconds[i] = run.seconds;
        }
        std::filesystem::remove(image);
        const std::string what = std::string(c.part) + (c.program ? " program" : " identify");
        if (!ok) {
            std::printf("  %-34s failed\n", what.c_str());
            return false;
        }
        std::printf("  %-34s %8.3f s given, %8.3f s auto: +%.3f s\n", what.c_str(), seconds[0], seconds[1],
                    seconds[1] - seconds[0]);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> sections(argv + 1, argv + argc);
    if (sections.empty())
        sections = {"f5438a", "fr5969", "parallel", "auto"};
    bool ok = true;
    for (const std::string& section : sections) {
        if (section == "f5438a")
            ok = ThreeJobs("F5438A", "5xx") && ok;
        else if (section == "fr5969")
            ok = ThreeJobs("FR5969", "frxx") && ok;
        else if (section == "parallel")
            ok = Parallel(8) && ok;
        else if (section == "auto")
            ok = Detection() && ok;
        else {
            std::fprintf(stderr, "usage: bench_packet_boards [f5438a|fr5969|parallel|auto]...\n");
            return 2;
        }
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
