// What goes over the wire, compared byte for byte with a recording: a fixed set of jobs (program,
// password from the image, verify, read, segment erase) through the library's exports and through
// vantor, on every simulated loader, through the adapter and wired directly, with the loaders as TI
// documents them and with the lenient model. A change inside the engine that means to change
// nothing on the wire must leave every fixture as it is.
//
// The source is the library's wire trace: the host's side sees both directions exactly, in the
// order the engine sent and took them, with the modem lines it set and every line setting. Its
// times are dropped, and bytes are joined into runs by direction, since how a run of received
// bytes arrives in reads depends on the scheduler, not on the engine.
//
// A deliberate change re-records them:
//   VANTOR_RECORD_TRACES=1 ctest --test-dir build/debug -R WireTraces
// which rewrites tests/wire_traces/fixtures/*.trace in the source tree; review the diff before
// committing it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "serial/trace_capture.h"
#include "support/last_error.h"
#include "support/recording_window.h"
#include "support/simulated_board.h"
#include "support/wired_board.h"
#include "tools/cli_support.h"
#include "vantor.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/loader_options.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/rfc2217_server.h"
#include "vantor_wiring.h"

namespace {

namespace sim = vantor::sim;
using vantor::test::LastError;

struct Loader {
    const char* profile;
    uint32_t flash;   // where main flash starts
    bool needsPatch;  // loaders up to 1.10
};

const Loader Loaders[] = {
    {"F149", 0x1100, false}, {"F149-1.10", 0x1100, true}, {"F413", 0xE000, false},
    {"F169", 0x1100, false}, {"F2274", 0x8000, false},
};

enum class Surface { Exports, Cli };

struct Row {
    Surface surface;
    Loader loader;
    bool direct;
    bool lenient;
};

std::string RowName(const Row& row)
{
    std::string name = row.surface == Surface::Exports ? "exports" : "cli";
    name += std::string("_") + row.loader.profile;
    name += row.direct ? "_direct" : "_adapter";
    name += row.lenient ? "_lenient" : "_documented";
    for (char& c : name) {
        if (c == '-' || c == '.')
            c = '_';
    }
    return name;
}

void PrintTo(const Row& row, std::ostream* os)
{
    *os << RowName(row);
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const Surface surface : {Surface::Exports, Surface::Cli}) {
        for (const Loader& loader : Loaders) {
            for (const bool direct : {false, true}) {
                for (const bool lenient : {false, true})
                    rows.push_back({surface, loader, direct, lenient});
            }
        }
    }
    return rows;
}

std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// The image every row writes: an odd-length run at the start of flash, a run at an odd address
// with an odd end, a hole, three bytes in the next segment, and the vectors (the password).
std::string Image(uint32_t s)
{
    struct Run {
        uint32_t address;
        size_t count;
    };
    const Run runs[] = {{s, 0x95}, {s + 0x101, 0x41}, {s + 0x233, 3}, {0xFFE0, 32}};
    std::string text;
    for (const Run& run : runs) {
        text += "@" + Hex(run.address, 4) + "\n";
        for (size_t i = 0; i < run.count; ++i) {
            uint8_t byte = static_cast<uint8_t>((run.address + i * 11 + i / 5) & 0x7F);
            if (run.address == 0xFFE0)
                byte = static_cast<uint8_t>(0x30 + i);
            if (run.address == 0xFFE0 && i >= 30)
                byte = static_cast<uint8_t>(i == 30 ? s & 0xFF : s >> 8);  // the reset vector
            text += Hex(byte, 2) + ((i % 16 == 15 || i + 1 == run.count) ? "\n" : " ");
        }
    }
    return text + "q\n";
}

// A device that already holds an older program, as one being programmed anew does.
std::unique_ptr<sim::Msp430Target> ProgrammedTarget(const Row& row)
{
    sim::Msp430Profile profile = *sim::FindMsp430Profile(row.loader.profile);
    profile.options = row.lenient ? sim::LoaderOptions::Lenient() : sim::LoaderOptions::AsDocumented();
    auto target = std::make_unique<sim::Msp430Target>(profile);
    const sim::MemoryRegion& flash = profile.regions.back();
    target->Load(static_cast<uint16_t>(flash.first), std::vector<uint8_t>(0x10000 - flash.first, 0xA5));
    return target;
}

// The board behind the port, holding an older program.
class AnyBoard : public vantor::test::WiredBoard {
public:
    explicit AnyBoard(const Row& row) : WiredBoard(ProgrammedTarget(row), row.direct) {}
};

// One trace line without its stamp, the port's name replaced by a fixed word: "tx 80", "rx 90",
// "-- open <port> at 9600 baud". Empty for a line that is not a trace line.
std::string Unstamped(const std::string& line, const std::string& port)
{
    static const std::regex stamp(R"(^\[ *[0-9]+\.[0-9]{3} ms\] )");
    std::smatch found;
    if (!std::regex_search(line, found, stamp))
        return {};
    std::string text = found.suffix();
    for (size_t at = text.find(port); at != std::string::npos; at = text.find(port))
        text.replace(at, port.size(), "<port>");
    // The network port's number is the system's choice.
    static const std::regex tcpPort(R"(port [0-9]+)");
    if (text.rfind("-- connected to ", 0) == 0)
        text = std::regex_replace(text, tcpPort, "port <n>");
    return text;
}

// Trace lines as the fixture holds them: notes as they are, bytes joined into one run for each
// direction in turn and laid out 16 to a line.
class Normalized {
public:
    explicit Normalized(std::string port) : port_(std::move(port)) {}

    void Heading(const std::string& text)
    {
        Flush();
        out_ << "## " << text << "\n";
    }
    void Add(const std::string& line)
    {
        const std::string text = Unstamped(line, port_);
        if (text.empty())
            return;
        const bool tx = text.rfind("tx ", 0) == 0;
        const bool rx = text.rfind("rx ", 0) == 0;
        if (!tx && !rx) {
            Flush();
            out_ << text << "\n";
            return;
        }
        const std::string direction = tx ? "tx" : "rx";
        if (direction != direction_)
            Flush();
        direction_ = direction;
        std::istringstream bytes(text.substr(3));
        std::string byte;
        while (bytes >> byte)
            run_.push_back(byte);
    }
    std::string Text()
    {
        Flush();
        return out_.str();
    }

private:
    void Flush()
    {
        for (size_t start = 0; start < run_.size(); start += 16) {
            out_ << direction_;
            for (size_t i = start; i < run_.size() && i < start + 16; ++i)
                out_ << ' ' << run_[i];
            out_ << "\n";
        }
        run_.clear();
        direction_.clear();
    }

    std::string port_;
    std::ostringstream out_;
    std::string direction_;
    std::vector<std::string> run_;
};

std::string FixturePath(const Row& row)
{
    return std::string(VANTOR_SOURCE_DIR) + "/tests/wire_traces/fixtures/" + RowName(row) + ".trace";
}

bool Recording()
{
    const char* value = std::getenv("VANTOR_RECORD_TRACES");
    return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The first line where the two differ, with the job it belongs to, or empty when they are equal.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(actual);
    std::string job = "(before the first job)";
    for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
        const std::string* w = i < want.size() ? &want[i] : nullptr;
        const std::string* g = i < got.size() ? &got[i] : nullptr;
        if (w != nullptr && g != nullptr && *w == *g) {
            if (w->rfind("## ", 0) == 0)
                job = w->substr(3);
            continue;
        }
        return "first difference at line " + std::to_string(i + 1) + ", in job " + job +
               "\n  recorded: " + (w != nullptr ? *w : "(the recording ends here)") +
               "\n  now:      " + (g != nullptr ? *g : "(the trace ends here)");
    }
    return {};
}

class WireTraces : public ::testing::TestWithParam<Row> {
protected:
    WireTraces() : board(GetParam()), trace(board.Port()) {}

    std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = scratch / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void ThroughExports(const std::string& image);
    void ThroughCli(const std::string& image);

    AnyBoard board;
    vantor::test::ScratchFolder scratch{"vantor-traces"};
    Normalized trace;
    const std::string patch = std::string(VANTOR_SOURCE_DIR) + "/sim/patch/sim-patch.txt";
};

void WireTraces::ThroughExports(const std::string& image)
{
    const Row& row = GetParam();
    const uint32_t s = row.loader.flash;
    vantor::test::SkippingTime time;
    vantor::test::TraceCapture capture;
    auto take = [&] {
        for (const std::string& line : capture.lines)
            trace.Add(line);
        capture.lines.clear();
    };
    ASSERT_EQ(SetWiring_VANTOR(row.direct ? VantorWiringDirect : VantorWiringAdapter, 0), 1) << LastError();
    struct Restore {
        ~Restore()
        {
            Close_VANTOR();
            SetWiring_VANTOR(VantorWiringAdapter, 0);
        }
    } restore;
    trace.Heading("open");
    ASSERT_EQ(Open_VANTOR(board.Port().c_str(), 9600), 1) << LastError();
    if (row.loader.needsPatch) {
        ASSERT_EQ(SetPatchFile_VANTOR(patch.c_str()), 1) << LastError();
    }
    take();

    trace.Heading("program");
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    ASSERT_EQ(MassErase_VANTOR(), 1) << LastError();
    const std::array<uint8_t, 32> erased = [] {
        std::array<uint8_t, 32> bytes{};
        bytes.fill(0xFF);
        return bytes;
    }();
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    ASSERT_EQ(WriteFile_VANTOR(image.c_str(), VantorFileTiTxt, 1), 1) << LastError();
    take();

    trace.Heading("password from the image");
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    ASSERT_EQ(SetPasswordFile_VANTOR(image.c_str(), VantorFileTiTxt), 1) << LastError();
    take();

    trace.Heading("verify");
    ASSERT_EQ(VerifyFile_VANTOR(image.c_str(), VantorFileTiTxt), 1) << LastError();
    take();

    trace.Heading("read");
    std::array<uint8_t, 7> read{};
    uint32_t received = 0;
    ASSERT_EQ(RxData_VANTOR(s + 0x13F, read.data(), read.size(), &received), 1) << LastError();
    take();

    trace.Heading("segment erase");
    ASSERT_EQ(SectorErase_VANTOR(s + 0x200), 1) << LastError();
    ASSERT_EQ(RxData_VANTOR(s + 0x231, read.data(), read.size(), &received), 1) << LastError();
    take();

    trace.Heading("close");
    Close_VANTOR();
    take();
}

void WireTraces::ThroughCli(const std::string& image)
{
    const Row& row = GetParam();
    const uint32_t s = row.loader.flash;
    std::string options = "--port " + board.Port() + " ";
    if (row.direct)
        options += "--wiring direct ";
    if (row.loader.needsPatch)
        options += "--patch " + patch + " ";
    struct Job {
        const char* name;
        std::string arguments;
    };
    // Each run pays the adapter's real pauses (the exports' rows skip them), so the jobs are the few
    // that take different paths: program (with its verification), the password from the image
    // with verify and read, and the segment erase.
    const Job jobs[] = {
        {"program", "program " + image},
        {"verify", "verify " + image},
        {"read", "read-memory --password-file " + image + " " + Hex(s + 0x13F, 4) + " 7"},
        {"segment erase", "erase-segment --password-file " + image + " " + Hex(s + 0x200, 4)},
    };
    for (const Job& job : jobs) {
        trace.Heading(job.name);
        const vantor::test::SplitRun run = vantor::test::VantorSplit(options + job.arguments, "VANTOR_TRACE=1 ");
        ASSERT_EQ(run.exitCode, 0) << job.name << "\n" << run.out << run.err;
        for (const std::string& line : Lines(run.err))
            trace.Add(line);
    }
}

TEST_P(WireTraces, MatchTheRecording)
{
    const Row& row = GetParam();
    ASSERT_FALSE(board.Port().empty()) << "the simulated board did not start";
    const std::string image = File("image.txt", Image(row.loader.flash));
    if (row.surface == Surface::Exports)
        ThroughExports(image);
    else
        ThroughCli(image);
    if (HasFatalFailure())
        return;
    const std::string actual = trace.Text();

    const std::string path = FixturePath(row);
    if (Recording()) {
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "recorded " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no recording at " << path << "; VANTOR_RECORD_TRACES=1 makes one";
    std::stringstream expected;
    expected << in.rdbuf();
    const std::string difference = FirstDifference(expected.str(), actual);
    EXPECT_TRUE(difference.empty()) << path << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(Jobs, WireTraces, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return RowName(row.param); });

}  // namespace
