// What vantor leaves behind for a production line: the --log line and the --json object tell the
// truth under every failure around the job (a log that cannot take lines, a lock held elsewhere,
// a full disk, lost standard output, a usage error, an interrupt), and the exit code alone tells
// "programmed and recorded" from anything else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/cli_support.h"

namespace {

using namespace std::chrono_literals;
using vantor::test::Firmware;
using vantor::test::ProgrammingCli;
using vantor::test::SplitRun;
using vantor::test::VantorSplit;

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One line on stdout holding one JSON object (or, for several boards, the object around them).
void ExpectOneJsonLine(const std::string& out)
{
    EXPECT_EQ(Count(out, "\n"), 1u) << out;
    EXPECT_EQ(out.rfind("{", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "}\n") << out;
}

struct LogCase {
    const char* name;
    // Makes the log file's situation in the folder; returns the --log path.
    std::function<std::string(const std::filesystem::path& dir)> make;
    std::string shellPrefix;
    int exitCode;
    bool programmed;
    const char* jsonResult;
    const char* error;  // part of the error text on stderr and in the JSON
    double waited = 0;  // seconds the run waited for the log before it ended, at least
};

// The run's own "seconds", the object's last value.
double JsonSeconds(const std::string& out)
{
    const auto at = out.rfind("\"seconds\":");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + 10));
}

void PrintTo(const LogCase& row, std::ostream* os)
{
    *os << row.name;
}

// A log another process holds locked: this test holds it, on a descriptor of its own.
int heldLock = -1;

const LogCase LogCases[] = {
    {"RegularFileTakesTheLine", [](const auto& dir) { return (dir / "production.log").string(); }, "", 0, true, "ok",
     ""},
    {"FifoRefusedBeforeThePort",
     [](const auto& dir) {
         const auto path = dir / "fifo";
         ::mkfifo(path.c_str(), 0644);
         return path.string();
     },
     "", 2, false, "usage", "is a FIFO, not a regular file"},
    {"DeviceRefusedBeforeThePort", [](const auto&) { return std::string("/dev/full"); }, "", 2, false, "usage",
     "is a device, not a regular file"},
    {"FolderRefusedBeforeThePort",
     [](const auto& dir) {
         std::filesystem::create_directory(dir / "logs");
         return (dir / "logs").string();
     },
     "", 2, false, "usage", "is a folder, not a regular file"},
    {"MissingFolderRefusedBeforeThePort", [](const auto& dir) { return (dir / "no" / "production.log").string(); }, "",
     2, false, "usage", "No such file or directory"},
    {"LockHeldElsewhereEndsTheWaitUntouched",
     [](const auto& dir) {
         const auto path = dir / "production.log";
         heldLock = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         ::flock(heldLock, LOCK_EX);
         return path.string();
     },
     "", 8, false, "log", "still locked by process ", 1.0},
    // A file size limit fails the write as a full disk does, and needs no mount.
    {"FullDiskAfterTheJobSaysProgrammedButNotRecorded",
     [](const auto& dir) {
         const auto path = dir / "production.log";
         std::ofstream(path) << std::string(8192, 'x');
         return path.string();
     },
     "ulimit -f 8; ", 8, true, "log", "File too large"},
};

class ProductionLogs : public ProgrammingCli, public ::testing::WithParamInterface<LogCase> {
protected:
    void TearDown() override
    {
        if (heldLock >= 0)
            ::close(heldLock);
        heldLock = -1;
    }
};

TEST_P(ProductionLogs, TellTheLineWhatWasDoneAndWhatWasRecorded)
{
    const LogCase& row = GetParam();
    const std::string image = File("fw.txt", Firmware);
    const std::string log = row.make(dir);
    const bool regular = std::filesystem::is_regular_file(log);
    const std::string before = regular ? Slurp(log) : "";
    // Quiet, so that stderr (a file, under the same size limit) holds little more than the errors.
    const SplitRun run =
        VantorSplit(Port() + "--quiet --json --log-wait 1 --log " + log + " program " + image, row.shellPrefix);

    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    ExpectOneJsonLine(run.out);
    EXPECT_NE(run.out.find("\"result\":\"" + std::string(row.jsonResult) + "\""), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(row.error), std::string::npos) << run.out;
    if (row.programmed) {
        EXPECT_EQ(Dump(0x1100, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A}));
        EXPECT_NE(run.out.find("\"job_result\":\"ok\""), std::string::npos) << run.out;
    } else {
        EXPECT_TRUE(board.ReceivedBytes().empty()) << "the board was touched";
        EXPECT_NE(run.out.find("\"job_result\":null"), std::string::npos) << "no job ran: " << run.out;
    }
    EXPECT_GE(JsonSeconds(run.out), row.waited) << run.out;
    if (row.exitCode == 0) {
        EXPECT_NE(run.out.find("\"log\":{\"path\":\"" + log + "\",\"written\":true}"), std::string::npos) << run.out;
        EXPECT_EQ(Count(Slurp(log), " result=ok "), 1u);
    }
    if (row.exitCode == 8 && row.programmed) {
        EXPECT_NE(run.out.find("\"written\":false"), std::string::npos) << run.out;
        EXPECT_EQ(Slurp(log), before) << "no half line is left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, ProductionLogs, ::testing::ValuesIn(LogCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProgrammingCli, ALockHeldElsewhereIsToldAtOnceAndWaitedFor)
{
    const std::string image = File("fw.txt", Firmware);
    const std::string log = (dir / "production.log").string();
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::thread release([fd] {
        std::this_thread::sleep_for(500ms);
        ::close(fd);
    });
    const SplitRun run = VantorSplit(Port() + "--log-wait 30 --log " + log + " program " + image);
    release.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("is locked by process " + std::to_string(::getpid()) + "; waiting up to 30 s"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Count(Slurp(log), " result=ok "), 1u);
}

struct UsageCase {
    const char* name;
    std::string arguments;  // after --json; PORT stands for the board's port
    const char* error;
};

void PrintTo(const UsageCase& row, std::ostream* os)
{
    *os << row.name;
}

class UsageErrors : public ProgrammingCli, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrors, GiveOneJsonObjectAndTouchNothing)
{
    std::string arguments = GetParam().arguments;
    if (const auto at = arguments.find("PORT"); at != std::string::npos)
        arguments.replace(at, 4, board.Path());
    File("fw.txt", Firmware);
    const SplitRun run = VantorSplit("--json " + arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    ExpectOneJsonLine(run.out);
    EXPECT_NE(run.out.find("\"result\":\"usage\",\"exit_code\":2,\"job_result\":null"), std::string::npos)
        << "no job ran: " << run.out;
    EXPECT_NE(run.out.find(GetParam().error), std::string::npos) << run.out;
    EXPECT_TRUE(board.ReceivedBytes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Usage, UsageErrors,
    ::testing::Values(UsageCase{"NoPort", "identify", "\"port\":null,\"result\":\"usage\""},
                      UsageCase{"BadFrameSize", "--port PORT program fw.txt --frame-size 3",
                                "expected an even frame size from 2 to"},
                      UsageCase{"UnknownCommand", "--port=PORT frobnicate", "\"command\":null"},
                      UsageCase{"BadAddress", "--port PORT read-memory 10000 2", "expected a hexadecimal address"},
                      UsageCase{"BadBaudRate", "--port PORT --baud 0 identify", "bad baud rate 0"},
                      UsageCase{"EmptyBaudRate", "--port PORT --baud '' identify", "bad baud rate \\\"\\\" (empty)"},
                      UsageCase{"RateTheAdapterDoesNotCarry", "--port PORT --baud 19200 identify",
                                "at 9600 baud only, not 19200 (--baud;"},
                      UsageCase{"EmptyPortName", "--port '' identify", "--port: the port name is empty"},
                      UsageCase{"EmptyWiring", "--port PORT --wiring '' identify", "got \\\"\\\" (empty)"},
                      UsageCase{"AdapterWithAComma", "--port PORT --wiring adapter, identify",
                                "adapter takes nothing after it, got adapter,"},
                      UsageCase{"DirectWithATrailingComma", "--port PORT --wiring direct, info",
                                "an empty word after a comma in direct,"}),
    [](const auto& row) { return std::string(row.param.name); });

// How the background vantor is started.
struct StartOptions {
    int stdoutFd = -1;           // its standard output in place of a file
    std::vector<int> closed{};   // standard descriptors it starts without (cron, `>&-`)
    bool ownGroup = false;       // leads a process group of its own, as a job of a terminal does
    bool hangUpIgnored = false;  // started with SIGHUP ignored, as nohup starts a program
};

// vantor started in the background, its output in files, so that it can be signalled mid-job.
class Started {
public:
    Started(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
            const StartOptions& options = {})
        : out_((dir / "stdout").string()), err_((dir / "stderr").string()), ownGroup_(options.ownGroup)
    {
        std::vector<char*> argv{const_cast<char*>(VANTOR_PROGRAM)};
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        if (options.stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&files, options.stdoutFd, STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const int fd : options.closed)
            posix_spawn_file_actions_addclose(&files, fd);
        // Whatever the test runner ignores, the program starts with the dispositions a shell gives it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            if (signal != SIGHUP || !options.hangUpIgnored)
                sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        short flags = POSIX_SPAWN_SETSIGDEF;
        if (options.ownGroup) {
            posix_spawnattr_setpgroup(&attributes, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attributes, flags);
        struct sigaction before {};
        if (options.hangUpIgnored) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGHUP, &ignore, &before);
        }
        if (posix_spawn(&pid_, VANTOR_PROGRAM, &files, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        if (options.hangUpIgnored)
            sigaction(SIGHUP, &before, nullptr);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
    }

    ~Started()
    {
        if (pid_ > 0) {
            ::kill(ownGroup_ ? -pid_ : pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Sends the signal, and waits (at most a minute, so that a hang fails rather than blocks) for
    // the exit. Returns its exit code, -1 when it did not end by itself; seconds tells how long.
    int SignalAndWait(int signal, double& seconds)
    {
        ::kill(pid_, signal);
        return Wait(seconds);
    }

    // The same, to its whole process group: what a terminal's hang-up or Ctrl-C reaches.
    int SignalGroupAndWait(int signal, double& seconds)
    {
        ::kill(-pid_, signal);
        return Wait(seconds);
    }

    pid_t Pid() const { return pid_; }

    int Wait(double& seconds)
    {
        const auto sent = std::chrono::steady_clock::now();
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - sent > 60s)
                return -1;
            std::this_thread::sleep_for(10ms);
        }
        pid_ = -1;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Out() const { return Slurp(out_); }
    std::string Err() const { return Slurp(err_); }

private:
    std::string out_;
    std::string err_;
    bool ownGroup_;
    pid_t pid_ = -1;
};

TEST_F(ProgrammingCli, LostStandardOutputIsNotASuccess)
{
    const SplitRun full = VantorSplit(Port() + "--json identify >/dev/full");
    EXPECT_EQ(full.exitCode, 8) << full.err;
    EXPECT_NE(full.err.find("vantor: cannot write to standard output: No space left on device"), std::string::npos)
        << full.err;

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);  // nobody reads: as after `| head -1` has ended
    Started closed({"--port", board.Path(), "--json", "identify"}, dir, {.stdoutFd = pipe[1]});
    ::close(pipe[1]);
    double seconds = 0;
    EXPECT_EQ(closed.Wait(seconds), 8) << closed.Err();
    EXPECT_NE(closed.Err().find("vantor: cannot write to standard output: Broken pipe"), std::string::npos)
        << closed.Err();
}

// 8 KB: half a minute of writing at 9600 baud.
std::string LargeFirmware()
{
    std::string text = "@1100\n";
    for (int line = 0; line < 512; ++line) {
        for (int i = 0; i < 16; ++i)
            text += (i ? " " : "") + std::string(1, "0123456789ABCDEF"[(line + i) % 16]) + "5";
        text += "\n";
    }
    return text + "q\n";
}

// The name vantor gives the signal in its texts.
std::string SignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// Makes this test the parent of any process orphaned below it, so that a board's process that
// outlives vantor is seen (and reaped) here rather than lost to init.
void AdoptOrphans()
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

// Reaps the orphans adopted above as they end, for at most a minute; returns how many were still
// running then (and ends those).
int ReapOrphans(std::chrono::seconds patience)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
        if (pid < 0)
            return 0;  // none left
        if (pid > 0)
            continue;
        if (std::chrono::steady_clock::now() - start > patience)
            break;
        std::this_thread::sleep_for(10ms);
    }
    int running = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == ::getpid()) {
            ::kill(std::stoi(name), SIGKILL);
            ::waitpid(std::stoi(name), nullptr, 0);
            ++running;
        }
    }
    return running;
}

// Boards on simulators with real wire timing, and a program job on all of them well into its write.
struct BoardsAtWork {
    explicit BoardsAtWork(int count)
    {
        vantor::sim::AdapterOptions realTime;
        realTime.timing = vantor::sim::WireTiming::RealTime(9600);
        for (int i = 0; i < count; ++i)
            boards.push_back(std::make_unique<vantor::test::SimulatedBoard>(
                realTime, std::make_unique<vantor::sim::Msp430Target>()));
        std::ofstream(image) << LargeFirmware();
    }

    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> arguments{"--json", "--log", log};
        for (const auto& board : boards)
            arguments.insert(arguments.end(), {"--port", board->Path()});
        arguments.insert(arguments.end(), {"program", image});
        return arguments;
    }

    // Past the start, the erase and the password, with 2 KB still to go.
    bool WellIntoTheWrite() const
    {
        for (const auto& board : boards)
            if (!board->adapter.Recorded().WaitForTargetBytes(1500, 60s))
                return false;
        return true;
    }

    std::vector<std::unique_ptr<vantor::test::SimulatedBoard>> boards;
    const vantor::test::ScratchFolder scratch{"vantor-interrupt"};
    const std::string image = (scratch.Path() / "fw.txt").string();
    const std::string log = (scratch.Path() / "production.log").string();
};

// Each board's log line says it was interrupted by the signal, and its target is switched off.
void ExpectStoppedAndRecorded(const BoardsAtWork& work, const std::string& signalName)
{
    const std::string lines = Slurp(work.log);
    EXPECT_EQ(Count(lines, " result=interrupted "), work.boards.size()) << lines;
    EXPECT_EQ(Count(lines, "interrupted_by_" + signalName + "_after_"), work.boards.size()) << lines;
    for (const auto& board : work.boards) {
        EXPECT_FALSE(board->adapter.SupplyOn());
        EXPECT_EQ(board->Commands().back(), "ADBSI") << "the last command switched the supply off";
    }
}

struct InterruptCase {
    const char* name;
    int signal;
    int boards;
    int exitCode;
    bool toGroup = false;  // to vantor's process group, as from its terminal, rather than to vantor alone
};

void PrintTo(const InterruptCase& row, std::ostream* os)
{
    *os << row.name;
}

class Interrupts : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupts, StopBetweenFramesPowerOffAndRecordTheRun)
{
    const InterruptCase& row = GetParam();
    AdoptOrphans();
    BoardsAtWork work(row.boards);
    Started vantor(work.Arguments(), work.scratch.Path(), {.ownGroup = true});

    ASSERT_TRUE(work.WellIntoTheWrite()) << vantor.Err();
    double seconds = 0;
    const int exitCode =
        row.toGroup ? vantor.SignalGroupAndWait(row.signal, seconds) : vantor.SignalAndWait(row.signal, seconds);
    ASSERT_EQ(exitCode, row.exitCode) << vantor.Err();
    RecordProperty("seconds_to_exit", std::to_string(seconds));
    EXPECT_EQ(ReapOrphans(0s), 0) << "board processes outlived vantor";

    const std::string out = vantor.Out();
    ExpectOneJsonLine(out);
    EXPECT_EQ(Count(out, "\"result\":\"interrupted\""), static_cast<size_t>(row.boards)) << out;
    const std::string name = SignalName(row.signal);
    EXPECT_EQ(Count(out, "write: interrupted by " + name + " after "), static_cast<size_t>(row.boards)) << out;
    EXPECT_EQ(Count(out, " bytes; target powered off"), static_cast<size_t>(row.boards)) << out;
    ExpectStoppedAndRecorded(work, name);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupts,
                         ::testing::Values(InterruptCase{"CtrlC", SIGINT, 1, 130},
                                           InterruptCase{"Terminate", SIGTERM, 1, 143},
                                           InterruptCase{"TerminateTwoBoards", SIGTERM, 2, 143},
                                           // A logout or a dropped SSH session: the shell hangs up its job.
                                           InterruptCase{"HangUpTwoBoards", SIGHUP, 2, 129},
                                           // The terminal itself gone: every process of the job gets it.
                                           InterruptCase{"TerminalHangUpTwoBoards", SIGHUP, 2, 129, true},
                                           InterruptCase{"CtrlCAtTheTerminalTwoBoards", SIGINT, 2, 130, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// program --keep-info on an F2274: its own calibration (segment A, locked against the mass erase)
// and the user's data in segments D to B, which the erase takes and the job must give back.
class KeepInfo : public ProgrammingCli {
protected:
    KeepInfo() : ProgrammingCli("F2274")
    {
        for (size_t i = 0; i < 0xC0; ++i)
            userData[i] = static_cast<uint8_t>(i * 7 + 1);
        OnTarget([&](vantor::sim::Msp430Target& t) {
            t.Load(0x1000, userData);
            t.Load(0x8000, std::vector<uint8_t>(16, 0x00));  // old firmware, to be replaced
        });
        infoBefore = Dump(0x1000, 256);
        image = File("fw.txt", "@8000\n31 40 00 06 B2 40 80 5A 20 01\n@FFFE\n00 80\nq\n");
        std::filesystem::create_directories(dir / "state");
    }
    // The user's state folder, so that no test writes into the home of whoever runs it.
    std::string State() const { return "XDG_STATE_HOME=" + (dir / "state").string() + " "; }
    std::vector<std::string> CopiesIn(const std::filesystem::path& folder) const
    {
        std::vector<std::string> copies;
        if (std::filesystem::is_directory(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().filename().string().rfind("info-", 0) == 0)
                    copies.push_back(entry.path().string());
        return copies;
    }
    // The writes the loader received into segment A.
    size_t WritesIntoSegmentA() const
    {
        size_t writes = 0;
        for (const auto& event : board.adapter.Recorded().Events())
            if (event.kind == vantor::sim::EventKind::Target && event.name == "write" &&
                event.detail.rfind("address 10", 0) == 0 && event.detail.substr(10, 1) >= "C")
                ++writes;
        return writes;
    }

    std::vector<uint8_t> userData = std::vector<uint8_t>(0xC0);
    std::vector<uint8_t> infoBefore;
    std::string image;
};

TEST_F(KeepInfo, GivesBackWhatTheEraseTookAndLeavesTheLockedSegmentAlone)
{
    const SplitRun run = VantorSplit(Port() + "program --keep-info " + image, State());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Board programmed, information memory kept"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Information memory copied to " + (dir / "state" / "vantor" / "info-").string()),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Dump(0x1000, 256), infoBefore);
    EXPECT_EQ(Dump(0x8000, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x06}));
    EXPECT_EQ(WritesIntoSegmentA(), 0u) << "the erase left segment A as it was: nothing to write back there";
    EXPECT_TRUE(CopiesIn(dir / "state" / "vantor").empty()) << "the board holds it again, verified";
}

struct KeepInfoFault {
    const char* name;
    std::function<void(vantor::sim::BslFaults&)> fault;
    int exitCode;
    const char* error;  // the start of the error text
    const char* state;  // what became of the information memory
};

void PrintTo(const KeepInfoFault& row, std::ostream* os)
{
    *os << row.name;
}

class KeepInfoFaults : public KeepInfo, public ::testing::WithParamInterface<KeepInfoFault> {};

// Frames on the wire: 1 password, 2 the processor's identity, 3-4 the information memory, 5 the
// mass erase, 6 the erased password, 7-9 as 2-4, 10 the first block written back.
TEST_P(KeepInfoFaults, NeverLoseTheInformationMemory)
{
    const KeepInfoFault& row = GetParam();
    vantor::sim::BslFaults faults;
    row.fault(faults);
    OnTarget([&](vantor::sim::Msp430Target& t) { t.SetFaults(faults); });
    const std::string log = (dir / "production.log").string();
    const SplitRun run = VantorSplit(Port() + "--json --log " + log + " program --keep-info " + image, State());
    ASSERT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_NE(run.out.find(std::string("\"error\":\"") + row.error), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("\"info_memory\":{\"state\":\"") + row.state + "\""), std::string::npos)
        << run.out;
    const std::string line = Slurp(log);
    EXPECT_NE(line.find(std::string(" info=") + row.state + " "), std::string::npos) << line;
    const std::vector<std::string> copies = CopiesIn(dir);
    if (std::string(row.state) == "restored") {
        EXPECT_NE(run.out.find("; the information memory was restored"), std::string::npos) << run.out;
        EXPECT_EQ(Dump(0x1000, 256), infoBefore);
        EXPECT_TRUE(copies.empty());
        return;
    }
    // The board no longer answers: the copy is what is left, and the output says how to use it.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Dump(0x1000, 0xC0), std::vector<uint8_t>(0xC0, 0xFF)) << "erased";
    const std::string command = "vantor --port " + board.Path() + " write " + copies.front();
    EXPECT_NE(run.err.find("the information memory was erased and not restored (unlock: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("): its copy is " + copies.front() + "; restore it with: " + command), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("\"copy\":\"" + copies.front() + "\",\"restore_command\":\"" + command + "\""),
              std::string::npos)
        << run.out;
    EXPECT_NE(line.find(" info_copy=" + copies.front() + " "), std::string::npos) << line;
    // Once the board answers again, the command given puts the information memory back.
    OnTarget([](vantor::sim::Msp430Target& t) { t.SetFaults({}); });
    const SplitRun restore = VantorSplit(command.substr(std::string("vantor ").size()));
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(Dump(0x1000, 256), infoBefore);
}

INSTANTIATE_TEST_SUITE_P(Faults, KeepInfoFaults,
                         ::testing::Values(KeepInfoFault{"SilentAfterTheErase", [](auto& f) { f.silentFromFrame = 6; },
                                                         4, "unlock: ", "erased"},
                                           KeepInfoFault{"RestoreFrameRefused", [](auto& f) { f.refuseFrame = 10; }, 6,
                                                         "restore information memory: the loader's verification failed",
                                                         "restored"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(KeepInfo, StopsBeforeTheEraseWhenTheCopyCannotBeWritten)
{
    std::ofstream(dir / "state" / "vantor") << "a file where the folder should be";
    const SplitRun run = VantorSplit(Port() + "program --keep-info " + image, State());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("vantor: copy the information memory: cannot make the folder " +
                           (dir / "state" / "vantor").string()),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("; nothing was erased"), std::string::npos) << run.err;
    const auto steps = board.adapter.Recorded().EventNames(vantor::sim::EventKind::Target);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "mass erase"), 0);
    EXPECT_EQ(Dump(0x1000, 256), infoBefore);
    EXPECT_EQ(Dump(0x8000, 2), (std::vector<uint8_t>{0x00, 0x00})) << "the old firmware is still there";
}

struct KeepInfoInterrupt {
    const char* name;
    uint64_t frame;     // the frame whose answer comes late, while the signal arrives
    const char* event;  // the simulator's name for it
    int signal;
    int exitCode;
    const char* error;
};

void PrintTo(const KeepInfoInterrupt& row, std::ostream* os)
{
    *os << row.name;
}

class KeepInfoInterrupts : public KeepInfo, public ::testing::WithParamInterface<KeepInfoInterrupt> {};

TEST_P(KeepInfoInterrupts, RestoreThenEndAsInterrupted)
{
    const KeepInfoInterrupt& row = GetParam();
    vantor::sim::BslFaults faults;
    // Within the loader's own time to answer, so that the late answer is over by the time the
    // board has been started again.
    faults.delay = 1s;
    faults.delayFrame = row.frame;
    OnTarget([&](vantor::sim::Msp430Target& t) { t.SetFaults(faults); });
    const std::string log = (dir / "production.log").string();
    Started vantor({"--json", "--log", log, "--port", board.Path(), "program", "--keep-info", image}, dir);
    const std::string event = row.event;
    const size_t times = event == "password" ? 2 : 1;  // the second one is the erased board's
    ASSERT_TRUE(board.adapter.Recorded().WaitUntil(
        [&](const auto&, const auto& events) {
            return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
                       return e.kind == vantor::sim::EventKind::Target && e.name == event;
                   })) >= times;
        },
        60s))
        << vantor.Err();
    double seconds = 0;
    ASSERT_EQ(vantor.SignalAndWait(row.signal, seconds), row.exitCode) << vantor.Err();
    const std::string out = vantor.Out();
    // The interrupt names its own step, not the counts of the read before it.
    EXPECT_NE(out.find(std::string("\"error\":\"") + row.error +
                       "; the information memory was restored; target powered off\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"info_memory\":{\"state\":\"restored\"}"), std::string::npos) << out;
    EXPECT_NE(Slurp(log).find(" info=restored result=interrupted "), std::string::npos) << Slurp(log);
    EXPECT_EQ(Dump(0x1000, 256), infoBefore);
    EXPECT_FALSE(board.adapter.SupplyOn());
    EXPECT_TRUE(CopiesIn(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, KeepInfoInterrupts,
                         ::testing::Values(KeepInfoInterrupt{"TerminatedDuringTheErase", 5, "mass erase", SIGTERM, 143,
                                                             "mass erase: interrupted by SIGTERM"},
                                           KeepInfoInterrupt{"CtrlCDuringTheUnlock", 6, "password", SIGINT, 130,
                                                             "unlock: interrupted by SIGINT"}),
                         [](const auto& row) { return std::string(row.param.name); });
// vantor killed outright (SIGKILL, the OOM killer): each board's process notices that its parent
// is gone and stops its board as a hang-up would, with its log line.
TEST(ParentGone, BoardsStopThemselvesPowerOffAndRecordTheRun)
{
    AdoptOrphans();
    BoardsAtWork work(2);
    Started vantor(work.Arguments(), work.scratch.Path(), {.ownGroup = true});
    ASSERT_TRUE(work.WellIntoTheWrite()) << vantor.Err();
    double seconds = 0;
    ASSERT_EQ(vantor.SignalAndWait(SIGKILL, seconds), -1);
    EXPECT_EQ(ReapOrphans(60s), 0) << "board processes still running a minute after vantor was killed";
    ExpectStoppedAndRecorded(work, "SIGHUP");
}

// Under nohup a hang-up is meant to pass the job by: it runs to its end.
TEST(HangUpIgnored, UnderNohupTheJobRunsToItsEnd)
{
    BoardsAtWork work(1);
    Started vantor(work.Arguments(), work.scratch.Path(), {.hangUpIgnored = true});
    ASSERT_TRUE(work.WellIntoTheWrite()) << vantor.Err();
    double seconds = 0;
    ASSERT_EQ(vantor.SignalAndWait(SIGHUP, seconds), 0) << vantor.Err();
    EXPECT_NE(vantor.Out().find("\"result\":\"ok\""), std::string::npos) << vantor.Out();
    EXPECT_EQ(Count(Slurp(work.log), " result=ok "), 1u);
}

struct ClosedCase {
    const char* name;
    std::vector<int> closed;
    std::vector<std::string> options;  // before the command
    int exitCode;
    const char* error;  // on stderr, when it is open
};

void PrintTo(const ClosedCase& row, std::ostream* os)
{
    *os << row.name;
}

class ClosedDescriptors : public ProgrammingCli, public ::testing::WithParamInterface<ClosedCase> {};

// Started from cron or a supervisor without a standard descriptor, vantor must not open its port
// (or its log) on it: the adapter would read the status lines as letter commands. What was meant
// for a closed standard output is lost, and the exit status says so.
TEST_P(ClosedDescriptors, NeitherPortNorLogTakeTheirPlace)
{
    const ClosedCase& row = GetParam();
    // An "L" in the path asks the adapter for its identification, wherever it lands on the line.
    const std::string image = File("LOADER-L.txt", Firmware);
    const std::string log = (dir / "production.log").string();
    auto arguments = row.options;
    arguments.insert(arguments.end(), {"--port", board.Path(), "--log", log, "program", image});
    {
        Started reference(arguments, dir);
        double seconds = 0;
        ASSERT_EQ(reference.Wait(seconds), 0) << reference.Err();
    }
    const std::vector<std::string> commands = board.Commands();
    board.ClearRecords();

    Started vantor(arguments, dir, {.closed = row.closed});
    double seconds = 0;
    EXPECT_EQ(vantor.Wait(seconds), row.exitCode) << vantor.Err();
    EXPECT_NE(vantor.Err().find(row.error), std::string::npos) << vantor.Err();
    EXPECT_EQ(board.Commands(), commands) << "the adapter was sent other commands than in a run with every descriptor";
    EXPECT_TRUE(board.adapter.Recorded().EventNames(vantor::sim::EventKind::Unknown).empty());
    EXPECT_EQ(Dump(0x1100, 4), (std::vector<uint8_t>{0x31, 0x40, 0x00, 0x0A})) << "the board is programmed";
    const std::string lines = Slurp(log);
    EXPECT_EQ(Count(lines, "\n"), 2u) << lines;
    EXPECT_EQ(Count(lines, "LOADER-L.txt"), 2u) << lines;
}

INSTANTIATE_TEST_SUITE_P(
    Closed, ClosedDescriptors,
    ::testing::Values(
        // Its result line ("Board programmed") had nowhere to go.
        ClosedCase{
            "StandardOutput", {STDOUT_FILENO}, {}, 8, "vantor: cannot write to standard output: Bad file descriptor"},
        ClosedCase{"StandardOutputWithJson",
                   {STDOUT_FILENO},
                   {"--json"},
                   8,
                   "vantor: cannot write to standard output: Bad file descriptor"},
        // Nothing was meant for standard output: nothing is lost.
        ClosedCase{"StandardOutputQuiet", {STDOUT_FILENO}, {"-q"}, 0, ""},
        ClosedCase{"StandardError", {STDERR_FILENO}, {}, 0, ""}, ClosedCase{"StandardInput", {STDIN_FILENO}, {}, 0, ""},
        ClosedCase{"AllThree", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, {"--json"}, 8, ""}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
