// vantor-sim as a program: its options reach the model, the first line of stdout is the device
// path, and SIGTERM ends it cleanly with its link removed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/serial_host.h"
#include "support/scratch_folder.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/bsl_frame.h"
#include "vantor_sim/identification.h"

extern char** environ;

namespace vantor::sim {
namespace {

using testing_support::SerialHost;

class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), VANTOR_SIM_PROGRAM);
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, VANTOR_SIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = out[0];
    }

    ~SimProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            ::close(stdout_);
    }

    // The first line of stdout, without its newline; empty if none came before the deadline.
    std::string FirstLine()
    {
        std::string line;
        for (;;) {
            pollfd fd{stdout_, POLLIN, 0};
            if (::poll(&fd, 1, 10000) <= 0)
                return {};
            char c = 0;
            if (::read(stdout_, &c, 1) != 1)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // Sends the signal and returns the exit status, or -1 if it did not exit normally.
    int Stop(int signal)
    {
        ::kill(pid_, signal);
        return Wait();
    }

    int Wait()
    {
        int status = 0;
        const pid_t waited = ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

// Starts the simulator in the loader of device, reached directly, with the extra options; hands
// body a host on its port, and expects the simulator to stop cleanly afterwards.
template <typename Body>
void OnLoaderPort(const std::string& device, const std::vector<std::string>& extra, Body body)
{
    std::vector<std::string> options{"--direct", "--start-in-loader", "--device", device};
    options.insert(options.end(), extra.begin(), extra.end());
    SimProcess sim(options);
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    {
        SerialHost host(path);
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
        body(host);
    }
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

TEST(VantorSimProgram, ServesItsOptionsAndStopsCleanly)
{
    const struct {
        std::vector<std::string> options;
        AdapterIdentity identity;
        IdentificationFault fault;
        int stopSignal;
    } cases[] = {
        {{"--version", "1.7", "--serial", "305419896"}, {1, 7, 305419896}, IdentificationFault::None, SIGTERM},
        {{"--fault", "wrong-second-byte", "--real-time", "--baud", "115200", "-v"},
         AdapterIdentity{},
         IdentificationFault::WrongSecondByte,
         SIGINT},
    };
    const test::ScratchFolder dir{"vantor-sim-program"};
    const std::filesystem::path link = dir / "adapter";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front());
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--link", link.string()});
        SimProcess sim(arguments);
        const std::string path = sim.FirstLine();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), path);
        {
            SerialHost host(path);
            ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
            ASSERT_TRUE(host.Write("ABENL"));
            EXPECT_EQ(host.Read(9), IdentificationAnswer(c.identity, c.fault));
        }
        EXPECT_EQ(sim.Stop(c.stopSignal), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(link));
    }
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// One loader frame after its own sync; returns the frame's answer.
std::vector<uint8_t> SyncedCommand(SerialHost& host, uint8_t& sequence, uint8_t code, uint16_t address, uint16_t length,
                                   const std::vector<uint8_t>& data, std::size_t answerSize)
{
    EXPECT_TRUE(host.Write(Text({bsl::Sync})));
    EXPECT_EQ(host.Read(1), std::vector<uint8_t>{bsl::Ack});
    EXPECT_TRUE(host.Write(Text(CommandFrame(sequence++, code, address, length, data))));
    return host.Read(answerSize);
}

TEST(VantorSimProgram, ServesTheChosenTargetWithItsFaultsLoadsAndDumps)
{
    const test::ScratchFolder dir{"vantor-sim-program"};
    const std::filesystem::path image = dir / "image.bin";
    const std::filesystem::path dump = dir / "memory.dump";
    const std::vector<uint8_t> loaded{0xDE, 0xAD, 0xBE, 0xEF};
    std::ofstream(image, std::ios::binary) << Text(loaded);

    SimProcess sim({"--device", "f2274", "--load-bin", "8000:" + image.string(), "--refuse-frame", "4:5A", "--dump",
                    dump.string()});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    {
        SerialHost host(path);
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
        ASSERT_TRUE(host.Write("BBBBBABEHPABEHHDEDEDCEU"));
        const std::vector<uint8_t> ack{bsl::Ack};
        uint8_t sequence = 0;
        // Each frame after a sync; returns the frame's answer.
        auto command = [&](uint8_t code, uint16_t address, uint16_t length, const std::vector<uint8_t>& data,
                           std::size_t answerSize) {
            return SyncedCommand(host, sequence, code, address, length, data, answerSize);
        };
        EXPECT_EQ(command(0x10, 0xFFE0, 32, std::vector<uint8_t>(32, 0xFF), 1), ack);
        const std::vector<uint8_t> info = command(0x14, 0x0FF0, 16, {}, 22);
        ASSERT_EQ(info.size(), 22u);
        EXPECT_EQ(std::vector<uint8_t>(info.begin() + 4, info.begin() + 7), (std::vector<uint8_t>{0xF2, 0x27, 0x40}));
        const std::vector<uint8_t> read = command(0x14, 0x8000, 4, {}, 10);
        ASSERT_EQ(read.size(), 10u);
        EXPECT_EQ(std::vector<uint8_t>(read.begin() + 4, read.begin() + 8), loaded);
        EXPECT_EQ(command(0x12, 0x8010, 2, {0x00, 0x00}, 1), std::vector<uint8_t>{0x5A});  // frame 4
        EXPECT_EQ(command(0x12, 0x8012, 2, {0x00, 0x00}, 1), ack);
    }
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
    std::ifstream file(dump, std::ios::binary);
    const std::vector<uint8_t> memory{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(memory.size(), 0x10000u);
    EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 0x8000, memory.begin() + 0x8004), loaded);
    EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 0x8010, memory.begin() + 0x8014),
              (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x00}));
}

// The parts with flash above 0xFFFF: listed, loaded and dumped whole (128 KiB), and reached through
// the set memory offset command over the pseudo-terminal.
TEST(VantorSimProgram, ServesAPartWithFlashAbove64K)
{
    {
        SimProcess list({"--list-devices"});
        std::string lines;
        for (std::string line = list.FirstLine(); !line.empty(); line = list.FirstLine())
            lines += line + "\n";
        EXPECT_EQ(list.Wait(), 0);
        EXPECT_NE(lines.find("F2619      type F2 6F 00, loader 2.12"), std::string::npos) << lines;
        EXPECT_NE(lines.find("FG4619     type F4 6F 00, loader 2.12"), std::string::npos) << lines;
    }
    const test::ScratchFolder dir{"vantor-sim-program"};
    const std::filesystem::path image = dir / "image.bin";
    const std::filesystem::path dump = dir / "memory.dump";
    const std::vector<uint8_t> loaded{0xDE, 0xAD, 0xBE, 0xEF};
    std::ofstream(image, std::ios::binary) << Text(loaded);

    SimProcess sim({"--device", "F2619", "--load-bin", "1FF00:" + image.string(), "--dump", dump.string()});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    {
        SerialHost host(path);
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
        ASSERT_TRUE(host.Write("BBBBBABEHPABEHHDEDEDCEU"));
        const std::vector<uint8_t> ack{bsl::Ack};
        uint8_t sequence = 0;
        auto command = [&](uint8_t code, uint16_t address, uint16_t length, const std::vector<uint8_t>& data,
                           std::size_t answerSize) {
            return SyncedCommand(host, sequence, code, address, length, data, answerSize);
        };
        EXPECT_EQ(command(0x10, 0xFFE0, 32, std::vector<uint8_t>(32, 0xFF), 1), ack);
        EXPECT_EQ(command(0x21, 0x0000, 0x0001, {}, 1), ack);
        const std::vector<uint8_t> read = command(0x14, 0xFF00, 4, {}, 10);
        ASSERT_EQ(read.size(), 10u);
        EXPECT_EQ(std::vector<uint8_t>(read.begin() + 4, read.begin() + 8), loaded);
        EXPECT_EQ(command(0x12, 0xFF10, 2, {0x12, 0x34}, 1), ack);
    }
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
    std::ifstream file(dump, std::ios::binary);
    const std::vector<uint8_t> memory{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(memory.size(), 0x20000u);
    EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 0x1FF00, memory.begin() + 0x1FF04), loaded);
    EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 0x1FF10, memory.begin() + 0x1FF12),
              (std::vector<uint8_t>{0x12, 0x34}));
    EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 0xFF10, memory.begin() + 0xFF12),
              (std::vector<uint8_t>{0xFF, 0xFF}));
}

// No adapter on the line: the loader answers at once, as TI documents it unless --lenient asks for
// the kinder model, and the options named after that reach it.
TEST(VantorSimProgram, ServesADirectlyWiredTargetInItsLoader)
{
    const std::vector<uint8_t> ack{bsl::Ack};
    const std::vector<uint8_t> nak{bsl::Nak};
    const struct {
        std::string name;
        std::vector<std::string> options;
        std::size_t versionAnswer;  // bytes: 22 for the data answer, 1 for a refusal
        std::vector<uint8_t> wrongPassword;
    } cases[] = {
        {"AsDocumentedByDefault", {}, 22, ack},
        {"AsDocumentedByName", {"--as-documented", "all", "--strict", "word-access,mass-erase,line"}, 22, ack},
        {"Lenient", {"--lenient"}, 1, nak},
        {"LenientWithOneAnswerBack", {"--lenient", "--as-documented", "wrong-password-ack"}, 1, ack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnLoaderPort("F169", c.options, [&](SerialHost& host) {
            uint8_t sequence = 0;
            auto command = [&](uint8_t code, uint16_t address, uint16_t length, const std::vector<uint8_t>& data,
                               std::size_t answerSize) {
                return SyncedCommand(host, sequence, code, address, length, data, answerSize);
            };
            EXPECT_EQ(command(0x1E, 0, 0, {}, c.versionAnswer).size(), c.versionAnswer) << "the version";
            EXPECT_EQ(command(0x10, 0xFFE0, 32, std::vector<uint8_t>(32, 0x00), 1), c.wrongPassword)
                << "a wrong password";
            EXPECT_EQ(command(0x14, 0x0FF0, 2, {}, 1), nak) << "still locked";
        });
    }
}

// The idle limit reaches the network server: a host that connects and says nothing is let go, so
// the port is free for the next one.
TEST(VantorSimProgram, DropsANetworkHostThatSaysNothing)
{
    SimProcess sim({"--rfc2217", "0", "--idle-timeout", "0.2"});
    const std::string name = sim.FirstLine();
    const std::string prefix = "rfc2217://127.0.0.1:";
    ASSERT_TRUE(name.starts_with(prefix)) << name;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(std::stoi(name.substr(prefix.size()))));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
    // The server's Telnet offers come first, then the end of the connection; a generous bound.
    bool closed = false;
    for (pollfd ready{fd, POLLIN, 0}; !closed && ::poll(&ready, 1, 20000) > 0;) {
        char chunk[64];
        closed = ::recv(fd, chunk, sizeof chunk, 0) <= 0;
    }
    ::close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

TEST(VantorSimProgram, RefusesBadOptions)
{
    const std::vector<std::vector<std::string>> cases{
        {"--version", "300.1"},
        {"--version", "2"},
        {"--fault", "bogus"},
        {"--target-signal", "2"},
        {"--fast", "--real-time"},
        {"--baud", "0"},
        {"--device", "F999"},
        {"--read-fault", "bogus"},
        {"--read-fault", "short:0"},
        {"--refuse-frame", "0"},
        {"--wrong-sync", "1:XYZ"},
        {"--bsl-delay", "x"},
        {"--silent", "--silent-from", "2"},
        {"--load-bin", "1100:/nonexistent/image.bin"},
        {"--load-bin", "1100"},
        {"--load-bin", "0A00:/dev/null", "--load-bin", "0A00:" VANTOR_SIM_PATCH_FILE},
        {"--load-bin", "10000:" VANTOR_SIM_PATCH_FILE},  // the F149 has nothing above 0xFFFF
        {"--load-bin", "100000:" VANTOR_SIM_PATCH_FILE},
        {"--direct"},  // a pseudo-terminal cannot start the loader
        {"--start-in-loader"},
        {"--direct", "--start-in-loader", "--fault", "no-answer"},
        {"--strict", "word-access,bogus"},
        {"--as-documented", "word-access"},
        {"--rfc2217", "0", "--idle-timeout", "-1"},
        {"--rfc2217", "0", "--idle-timeout", "soon"},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(options.front() + " " + options.back());
        SimProcess sim(options);
        EXPECT_TRUE(sim.FirstLine().empty());
        const int status = sim.Wait();
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1);
    }
}

// The 5xx/6xx and FRxx packet loader served on a pseudo-terminal: --list-devices names it, loads and
// dumps reach its memory above 64 KB, and the options that do not apply to it are refused.
TEST(VantorSimProgram, ServesThePacketLoaderOfTheNewerParts)
{
    {
        SimProcess list({"--list-devices"});
        std::string lines;
        for (std::string line = list.FirstLine(); !line.empty(); line = list.FirstLine())
            lines += line + "\n";
        EXPECT_EQ(list.Wait(), 0);
        EXPECT_NE(lines.find("F5438A     ID 8005, 5xx/6xx flash loader 00 07 05 04"), std::string::npos) << lines;
        EXPECT_NE(lines.find("FR2355     ID 830C, FR23xx loader 00 08 30 70"), std::string::npos) << lines;
    }
    const test::ScratchFolder dir{"vantor-sim-program"};
    const std::filesystem::path image = dir / "image.bin";
    const std::filesystem::path dump = dir / "memory.dump";
    const std::vector<uint8_t> loaded{0xDE, 0xAD, 0xBE, 0xEF};
    std::ofstream(image, std::ios::binary) << Text(loaded);

    SimProcess sim({"--direct", "--start-in-loader", "--device", "f5438a", "--load-bin", "45BFC:" + image.string(),
                    "--dump", dump.string()});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    {
        SerialHost host(path);
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
        auto send = [&](const std::vector<uint8_t>& core, std::size_t answerSize) {
            EXPECT_TRUE(host.Write(Text(Bsl5Packet(core))));
            return host.Read(answerSize);
        };
        // TI's example: TX buffer size, answered 0x0104.
        EXPECT_EQ(send({bsl5::TxBufferSize}, 9),
                  (std::vector<uint8_t>{0x00, 0x80, 0x03, 0x00, 0x3A, 0x04, 0x01, 0x1D, 0x12}));
        std::vector<uint8_t> password{bsl5::RxPassword};
        password.resize(33, 0xFF);
        EXPECT_EQ(send(password, 8), (std::vector<uint8_t>{0x00, 0x80, 0x02, 0x00, 0x3B, 0x00, 0x60, 0xC4}));
        const std::vector<uint8_t> read = send({bsl5::TxDataBlock, 0xFC, 0x5B, 0x04, 0x04, 0x00}, 1 + 4 + 4 + 2);
        ASSERT_EQ(read.size(), 11u);  // acknowledge, 80 NL NH 3A, the data, the checksum
        EXPECT_EQ(std::vector<uint8_t>(read.begin() + 5, read.begin() + 9), loaded);
        EXPECT_EQ(send({bsl5::RxDataBlock, 0x00, 0x00, 0x01, 0x12, 0x34}, 8).size(), 8u);
    }
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
    std::ifstream file(dump, std::ios::binary);
    const std::vector<uint8_t> memory{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(memory.size(), 0x45C00u);
    EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 0x10000, memory.begin() + 0x10002),
              (std::vector<uint8_t>{0x12, 0x34}));
    EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 0x1A04, memory.begin() + 0x1A06),
              (std::vector<uint8_t>{0x05, 0x80}));

    const std::vector<std::vector<std::string>> refused{
        {"--device", "FR5969", "--wrong-sync", "1"},  // the packet loader has no sync
        {"--device", "FR5969", "--lenient"},
        {"--device", "F5438A", "--direct", "--start-in-loader", "--entry-on-tck"},  // it has a TEST pin
        {"--device", "F5438A", "--load-bin", "50000:" VANTOR_SIM_PATCH_FILE},       // past its flash
    };
    for (const auto& options : refused) {
        SCOPED_TRACE(options.back());
        SimProcess bad(options);
        EXPECT_TRUE(bad.FirstLine().empty());
        EXPECT_EQ(bad.Wait(), 2);
    }
}

// The fault options reach the packet loader served on a pseudo-terminal; those that are the packet
// loader's own are refused for a ROM-loader part.
TEST(VantorSimProgram, TakesFaultOptionsForThePacketLoader)
{
    const std::vector<uint8_t> bufferSize = Bsl5Packet(std::vector<uint8_t>{bsl5::TxBufferSize});
    const std::vector<uint8_t> rateChange = Bsl5Packet(std::vector<uint8_t>{bsl5::ChangeBaudRate, 0x06});
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<uint8_t> sent;
        std::vector<uint8_t> answer;
    } cases[] = {
        {"RefuseMessage", {"--refuse-message", "1:05"}, bufferSize, {0x00, 0x80, 0x02, 0x00, 0x3B, 0x05, 0xC5, 0x94}},
        {"RefuseFrameWithUnknownError", {"--refuse-frame", "1"}, bufferSize, {bsl5::UnknownError}},
        {"CorruptData",
         {"--read-fault", "corrupt-data"},
         bufferSize,
         {0x00, 0x80, 0x03, 0x00, 0x3A, 0x04, 0x00, 0x1D, 0x12}},
        {"RefuseRateChange", {"--refuse-rate-change"}, rateChange, {bsl5::UnknownBaudRate}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnLoaderPort("CC430F5147", c.options, [&](SerialHost& host) {
            EXPECT_TRUE(host.Write(Text(c.sent)));
            EXPECT_EQ(host.Read(c.answer.size()), c.answer);
        });
    }
    for (const char* own : {"--refuse-rate-change", "--erase-pause=100", "--refuse-message=1"}) {
        SCOPED_TRACE(own);
        SimProcess bad({"--device", "F149", own});
        EXPECT_TRUE(bad.FirstLine().empty());
        EXPECT_EQ(bad.Wait(), 2);
    }
}

}  // namespace
}  // namespace vantor::sim
