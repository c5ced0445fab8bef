// Network serial ports against peers nobody here wrote, started on loopback: ser2net in front of
// the simulator's pseudo-terminal for our client, and pyserial's rfc2217:// client for our server.
// Each test skips when its peer is not installed (scripts/setup-debian.sh installs both).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "network/scripted_server.h"
#include "serial/comm_port.h"
#include "support/last_error.h"
#include "support/recording_window.h"
#include "vantor.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/pty_server.h"
#include "vantor_sim/rfc2217_server.h"

extern char** environ;

namespace vantor {
namespace {

using vantor::test::LastError;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string FindProgram(const std::string& name, std::vector<std::string> extraDirs = {})
{
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        for (std::string dir; std::getline(list, dir, ':');)
            dirs.push_back(dir);
    }
    dirs.insert(dirs.end(), extraDirs.begin(), extraDirs.end());
    for (const std::string& dir : dirs) {
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// A child process with its output in a file; terminated and reaped when it goes out of scope.
class Child {
public:
    Child(const std::vector<std::string>& argv, const fs::path& output) : output_(output)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    // Waits for the exit; returns the exit status, or -1 when killed by a signal.
    int Wait()
    {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return -1;
    }
    std::string Output() const
    {
        std::ifstream in(output_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    pid_t pid_ = -1;
    fs::path output_;
};

bool Accepting(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

class Interop : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vantor-interop-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// ser2net's RFC 2217 accepter in front of the simulator's pseudo-terminal. A pty has no modem
// lines, so ser2net leaves DTR and RTS unconfirmed and the simulated adapter tells loader traffic
// from its own letters by the protocol; what is tested is the data path of a whole job.
TEST_F(Interop, OurClientWritesAndVerifiesThroughSer2net)
{
    const std::string ser2net = FindProgram("ser2net", {"/usr/sbin", "/sbin"});
    if (ser2net.empty())
        GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";

    sim::Adapter adapter({}, std::make_unique<sim::Msp430Target>(*sim::FindMsp430Profile("F149")));
    sim::PtyServer pty(adapter);
    ASSERT_TRUE(pty.Start()) << pty.ErrorText();
    const uint16_t port = test::UnusedLoopbackPort();
    const fs::path config = dir / "ser2net.yaml";
    std::ofstream(config) << "connection: &simulator\n"
                             "  accepter: telnet(rfc2217),tcp,127.0.0.1,"
                          << port << "\n  connector: serialdev," << pty.DevicePath()
                          << ",9600e81,local\n"
                             "  options:\n"
                             "    banner: \"\"\n";
    Child server({ser2net, "-n", "-d", "-c", config.string(), "-P", (dir / "ser2net.pid").string()},
                 dir / "ser2net.log");
    ASSERT_TRUE(server.Started());
    for (int i = 0; i < 100 && !Accepting(port); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(Accepting(port)) << server.Output();

    const fs::path image = dir / "image.txt";
    {
        std::ofstream out(image);
        out << "@2000\n";
        for (int i = 0; i < 512; ++i) {
            char text[4];
            std::snprintf(text, sizeof text, "%02X", (i * 29) & 0xFF);
            out << text << ((i % 16 == 15) ? '\n' : ' ');
        }
        out << "q\n";
    }
    test::SkippingTime time;
    test::RecordingWindow window;
    RegisterHWND_VANTOR(&window.window, 1124, -1);
    const std::string name = "rfc2217://127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(Open_VANTOR(name.c_str(), 9600), 1) << LastError();
    // ser2net serves one connection a port: a second one is told why it is turned away (ser2net
    // says so in a line of text), and the first one goes on unharmed.
    CCommPort second;
    EXPECT_EQ(second.Open(name, 9600), 0);
    EXPECT_NE(second.ErrorText().find("in use"), std::string::npos) << second.ErrorText();
    EXPECT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    EXPECT_EQ(MassErase_VANTOR(), 1) << LastError();
    const std::vector<uint8_t> erased(32, 0xFF);
    EXPECT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    EXPECT_EQ(WriteFile_VANTOR(image.c_str(), VantorFileTiTxt, 1), 1) << LastError();
    EXPECT_EQ(VerifyFile_VANTOR(image.c_str(), VantorFileTiTxt), 1) << LastError();
    // A pty has no modem lines; ser2net reports them all off, so CTS is inactive: signal 1.
    int32_t signal = 7;
    EXPECT_EQ(PollTargetSignal_VANTOR(&signal), 1) << LastError();
    EXPECT_EQ(signal, 1);
    Close_VANTOR();
    RegisterHWND_VANTOR(nullptr, 1024, 0);

    std::vector<uint8_t> memory;
    adapter.WithTarget([&](sim::Target& t) { memory = static_cast<sim::Msp430Target&>(t).Dump(0x2000, 512); });
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(memory[static_cast<size_t>(i)], (i * 29) & 0xFF) << "at " << std::hex << 0x2000 + i;
}

// vantor-sim as a network port, as a user starts it: the name it prints opens, and its target
// signal option reaches the host as CTS.
TEST_F(Interop, SimulatorProgramServesANetworkPort)
{
    Child sim({VANTOR_SIM_PROGRAM, "--rfc2217", "0", "--target-signal", "0"}, dir / "sim.log");
    ASSERT_TRUE(sim.Started());
    std::string name;
    for (int i = 0; i < 100 && name.empty(); ++i) {
        const std::string output = sim.Output();
        if (const size_t end = output.find('\n'); end != std::string::npos)
            name = output.substr(0, end);
        else
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(name.rfind("rfc2217://127.0.0.1:", 0), 0u) << sim.Output();
    test::SkippingTime time;
    ASSERT_EQ(Open_VANTOR(name.c_str(), 9600), 1) << LastError();
    EXPECT_EQ(InitializeAdapter_VANTOR(), 1) << LastError();
    int32_t signal = 7;
    EXPECT_EQ(PollTargetSignal_VANTOR(&signal), 1) << LastError();
    EXPECT_EQ(signal, 0);
    Close_VANTOR();
}

// pyserial's rfc2217:// client against our server: the lines it sets reach the adapter, and the
// adapter's CTS (from "V") reaches its cts property.
TEST_F(Interop, PyserialClientSetsLinesAndReadsCts)
{
    std::string python;
    for (const std::string& candidate : {std::string("/usr/bin/python3"), FindProgram("python3")}) {
        if (candidate.empty() || ::access(candidate.c_str(), X_OK) != 0)
            continue;
        Child probe({candidate, "-c", "import serial.rfc2217"}, dir / "probe.log");
        if (probe.Wait() == 0) {
            python = candidate;
            break;
        }
    }
    if (python.empty())
        GTEST_SKIP() << "no python3 with pyserial (Debian package python3-serial)";

    const fs::path script = dir / "client.py";
    std::ofstream(script) << R"(import sys, time, serial
url, expected = sys.argv[1], sys.argv[2] == "1"
s = serial.serial_for_url(url, baudrate=9600, parity=serial.PARITY_EVEN, timeout=2)
s.dtr = True
s.rts = False
s.write(b"V")
s.flush()
deadline = time.time() + 5
while s.cts != expected and time.time() < deadline:
    time.sleep(0.02)
print("cts", int(s.cts))
s.rts = True
s.dtr = False
print("done")
s.close()
)";

    sim::Adapter adapter;
    sim::Rfc2217Server server(adapter);
    ASSERT_TRUE(server.Start()) << server.ErrorText();
    for (const int signal : {0, 1}) {
        SCOPED_TRACE(signal);
        adapter.SetTargetSignal(signal);
        server.ClearLineRequests();
        adapter.Recorded().Clear();
        const std::string cts = signal == 0 ? "1" : "0";
        Child client({python, script.string(), server.PortName(), cts}, dir / "client.log");
        ASSERT_TRUE(client.Started());
        EXPECT_EQ(client.Wait(), 0) << client.Output();
        EXPECT_NE(client.Output().find("cts " + cts + "\ndone\n"), std::string::npos) << client.Output();
        EXPECT_EQ(adapter.Recorded().EventNames(sim::EventKind::Command), std::vector<std::string>{"V"})
            << "sent with RTS low, so the adapter heard it";

        const auto requests = server.LineRequests();
        const std::vector<std::string> order = {"DTR high", "RTS low", "RTS high", "DTR low"};
        auto at = requests.begin();
        for (const std::string& request : order) {
            at = std::find(at, requests.end(), request);
            ASSERT_NE(at, requests.end()) << request << " missing or out of order";
        }
        EXPECT_NE(std::find(requests.begin(), requests.end(), "parity even"), requests.end());
        EXPECT_NE(std::find(requests.begin(), requests.end(), "baud 9600"), requests.end());
    }
}

}  // namespace
}  // namespace vantor
