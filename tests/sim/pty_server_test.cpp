#include "vantor_sim/pty_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/serial_host.h"
#include "support/scratch_folder.h"

namespace vantor::sim {
namespace {

using testing_support::SerialHost;
using namespace std::chrono_literals;

const std::vector<uint8_t> DefaultIdentification{0x08, 0x78, 0x03, 0x02, 0x4E, 0x61, 0xBC, 0x00, 0x10};

TEST(PtyServer, AnswersIdentificationThroughThePseudoTerminal)
{
    Adapter adapter;
    PtyServer server(adapter);
    ASSERT_TRUE(server.Start()) << server.ErrorText();
    ASSERT_FALSE(server.DevicePath().empty());

    SerialHost host(server.DevicePath());
    ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
    ASSERT_TRUE(host.Write("ABENL"));
    EXPECT_EQ(host.Read(9), DefaultIdentification);
    EXPECT_TRUE(adapter.Recorded().WaitForEvent(EventKind::Command, "L", 10s));
    EXPECT_EQ(adapter.Recorded().ByteValues(), (std::vector<uint8_t>{'A', 'B', 'E', 'N', 'L'}));
}

TEST(PtyServer, HostMayCloseAndReopen)
{
    Adapter adapter;
    PtyServer server(adapter);
    ASSERT_TRUE(server.Start()) << server.ErrorText();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SerialHost host(server.DevicePath());
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
        ASSERT_TRUE(host.Write("L"));
        EXPECT_EQ(host.Read(9), DefaultIdentification);
    }
    EXPECT_EQ(adapter.Recorded().EventNames(EventKind::Command), (std::vector<std::string>{"L", "L", "L"}));
}

// More bytes than the record holds: waiting for all of them still ends, and the newest are held.
TEST(PtyServer, WaitingForBytesOutlastsTheRecordWindow)
{
    AdapterOptions options;
    options.record = RecordCapacity{32, 8};
    Adapter adapter(options);
    PtyServer server(adapter);
    ASSERT_TRUE(server.Start()) << server.ErrorText();
    SerialHost host(server.DevicePath());
    ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
    std::string sent;
    for (int i = 0; i < 600; ++i)
        sent += static_cast<char>('a' + i % 26);  // lower case: no adapter command starts with one
    ASSERT_TRUE(host.Write(sent));
    ASSERT_TRUE(adapter.Recorded().WaitForBytes(sent.size(), 10s));
    EXPECT_EQ(adapter.Recorded().ByteValues(), std::vector<uint8_t>(sent.end() - 32, sent.end()));
    EXPECT_EQ(adapter.Recorded().Events().size(), 8u);
}

TEST(PtyServer, PassesEveryByteValueUnchanged)
{
    // Raw both ways: no CR/LF translation, no XON/XOFF, no echo. Bytes that start no command come
    // back as the unknown record in the order sent.
    Adapter adapter;
    PtyServer server(adapter);
    ASSERT_TRUE(server.Start()) << server.ErrorText();
    SerialHost host(server.DevicePath());
    ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
    const std::string sent("\r\n\x11\x13\x03\x7F\xFF", 7);
    ASSERT_TRUE(host.Write(sent));
    ASSERT_TRUE(adapter.Recorded().WaitForBytes(sent.size(), 10s));
    EXPECT_EQ(adapter.Recorded().ByteValues(), std::vector<uint8_t>(sent.begin(), sent.end()));

    // Answer bytes that a terminal would otherwise translate: serial 0x110D0A13.
    adapter.SetIdentity({0x11, 0x0D, 0x110D0A13});
    ASSERT_TRUE(host.Write("L"));
    const std::vector<uint8_t> answer = host.Read(9);
    EXPECT_EQ(answer, IdentificationAnswer({0x11, 0x0D, 0x110D0A13}, IdentificationFault::None));
}

// A pseudo-terminal keeps the rate and the stop bits a host sets, but not parity or character size
// (Linux forces 8 bits without parity): the device gets the first two and keeps its own framing.
TEST(PtyServer, HandsTheDeviceTheRateAndStopBitsTheHostSet)
{
    Adapter adapter;
    PtyServer server(adapter);
    ASSERT_TRUE(server.Start()) << server.ErrorText();
    const int fd = ::open(server.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(fd, &settings), 0);
    EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B9600)) << "the device's rate until the host sets one";
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B19200);
    settings.c_cflag |= CSTOPB | PARENB;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);
    ASSERT_EQ(::write(fd, "L", 1), 1);
    EXPECT_TRUE(adapter.Recorded().WaitForEvent(EventKind::Command, "L", 10s));
    EXPECT_EQ(adapter.Line(), (LineSettings{19200, 8, Parity::Even, StopBits::Two}));
    ::close(fd);
}

TEST(PtyServer, LinkPointsToTheDeviceUntilStopped)
{
    test::ScratchFolder dir{"vantor-sim"};
    const std::filesystem::path link = dir / "adapter";
    Adapter adapter;
    PtyServer server(adapter);
    ASSERT_TRUE(server.Start(link.string())) << server.ErrorText();
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), server.DevicePath());
    {
        SerialHost host(link.string());
        ASSERT_TRUE(host.IsOpen()) << host.ErrorText();
        ASSERT_TRUE(host.Write("L"));
        EXPECT_EQ(host.Read(9).size(), 9u);
    }
    server.Stop();
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(server.Running());

    // A stale link is replaced; a file that is not a link is left alone.
    std::filesystem::create_symlink("/nonexistent", link);
    ASSERT_TRUE(server.Start(link.string())) << server.ErrorText();
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), server.DevicePath());
    server.Stop();

    const std::filesystem::path file = dir / "file";
    std::ofstream(file) << "keep";
    PtyServer refused(adapter);
    EXPECT_FALSE(refused.Start(file.string()));
    EXPECT_NE(refused.ErrorText().find(file.string()), std::string::npos) << refused.ErrorText();
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

}  // namespace
}  // namespace vantor::sim
