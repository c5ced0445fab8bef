#include <gtest/gtest.h>

#include <functional>

#include "serial/comm_port.h"
#include "serial/port_names.h"
#include "serial/pty_pair.h"
#include "serial/termios_settings.h"

namespace vantor {
namespace {

using test::PtyPair;

TEST(CommPortOnPty, ReadsReturnAtOnceWithWhatIsQueued)
{
    PtyPair pty;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1) << port.ErrorText();

    uint8_t buffer[16] = {};
    uint32_t read = 99;
    EXPECT_EQ(port.ReadPort(buffer, 4, read), 1);
    EXPECT_EQ(read, 0u);

    pty.Send({0x90, 0x12, 0x34});
    CommQueueStatus queue;
    uint32_t errors = 0;
    for (int i = 0; i < 100 && queue.cbInQue < 3; ++i) {
        port.WaitForMoreInput(20);
        ASSERT_EQ(port.GetStatus(errors, queue), 1);
    }
    EXPECT_EQ(queue.cbInQue, 3u);
    EXPECT_EQ(port.ReadPort(buffer, 16, read), 1);
    ASSERT_EQ(read, 3u);
    EXPECT_EQ(buffer[0], 0x90);
    EXPECT_EQ(buffer[2], 0x34);
}

TEST(CommPortOnPty, WritesReachTheFarEnd)
{
    PtyPair pty;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);
    const uint8_t bytes[] = {0x41, 0x44, 0x42, 0x53, 0x49, 0x00, 0xFF};
    uint32_t written = 0;
    ASSERT_EQ(port.WritePort(bytes, sizeof bytes, written), 1);
    EXPECT_EQ(written, sizeof bytes);
    EXPECT_EQ(pty.Receive(), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

TEST(CommPortOnPty, SecondOpenOfTheSameDeviceFails)
{
    PtyPair pty;
    CCommPort first;
    CCommPort second;
    ASSERT_EQ(first.Open(pty.Path(), 9600), 1);
    EXPECT_EQ(second.Open(pty.Path(), 9600), 0);
    EXPECT_EQ(second.ErrorText(),
              "Couldn't open " + pty.Path() + "\nIn use by another program (Device or resource busy)");
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_EQ(second.Open(pty.Path(), 9600), 1) << "the lock goes with the close";
}

TEST(CommPortOnPty, MissingDeviceGivesTheSystemText)
{
    CCommPort port;
    EXPECT_EQ(port.Open("/dev/vantor-no-such-port", 9600), 0);
    EXPECT_EQ(port.ErrorText(), "Couldn't open /dev/vantor-no-such-port\nNo such file or directory");
    EXPECT_FALSE(port.IsOpen());
    // Not the folder /dev, which is no port and would say "Is a directory".
    EXPECT_EQ(port.Open("", 9600), 0);
    EXPECT_EQ(port.ErrorText(), "Couldn't open \nNo such file or directory");
}

TEST(CommPortOnPty, FailedReopenLeavesThePortClosedWithTheNewNameAndRate)
{
    PtyPair pty;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);
    EXPECT_EQ(port.Open("/dev/vantor-no-such-port", 19200), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.PortName(), "/dev/vantor-no-such-port");
    EXPECT_EQ(port.BaudRate(), 19200);
    // The old device was released by the reopen.
    CCommPort other;
    EXPECT_EQ(other.Open(pty.Path(), 9600), 1);
}

TEST(CommPortOnPty, LineStatesAreRememberedAcrossCloseAndReopen)
{
    PtyPair pty;
    CCommPort port;
    EXPECT_EQ(port.SetDTR(1), 0);
    EXPECT_EQ(port.ErrorText(), "CCommPort::SetDTR\nPort not open, action failed");
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);
    EXPECT_EQ(port.DtrState(), 1);
    EXPECT_EQ(port.RtsState(), 0);
    // A pty has no modem lines: applying them fails, which leaves only a text behind.
    EXPECT_EQ(port.ErrorText(), "Couldn't clear RTS on port " + pty.Path());
    EXPECT_EQ(port.SetRTS(1), 0);
    EXPECT_EQ(port.ErrorText(), "Couldn't set RTS on port " + pty.Path());
    port.Close();
    EXPECT_EQ(port.RtsState(), 1);
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);
    EXPECT_EQ(port.DtrState(), 1);
    EXPECT_EQ(port.RtsState(), 1);
}

TEST(CommPortOnPty, ModemStatusFailsWhereThereAreNoModemLines)
{
    PtyPair pty;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);
    uint32_t bits = 0xFFFF;
    EXPECT_EQ(port.GetCommModemStatus(bits), 0);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(port.ErrorText(), "Unable to get comm status");
}

TEST(CommPortOnPty, WriteToAVanishedDeviceFailsWithTheSystemCode)
{
    PtyPair pty;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.Path(), 9600), 1);
    pty.CloseMaster();
    const uint8_t byte = 0x80;
    uint32_t written = 0;
    EXPECT_EQ(port.WritePort(&byte, 1, written), 0);
    EXPECT_EQ(port.ErrorText(), "WritePort failed, 00000005");  // EIO
}

TEST(CommPortClosed, EveryOperationFailsWithItsOwnText)
{
    struct Case {
        const char* name;
        std::function<int(CCommPort&)> run;
        const char* text;
    };
    uint8_t buffer[4];
    uint32_t count = 7;
    uint32_t bits = 7;
    uint32_t errors = 0;
    CommQueueStatus queue;
    const Case cases[] = {
        {"ReadPort", [&](CCommPort& p) { return p.ReadPort(buffer, 4, count); },
         "CCommPort::ReadPort\nPort not open, read failed"},
        {"WritePort", [&](CCommPort& p) { return p.WritePort(buffer, 4, count); },
         "CCommPort::WritePort\nPort not open, write failed"},
        {"Flush", [](CCommPort& p) { return p.Flush(); }, "CCommPort::Flush\nPort not open, flush failed"},
        {"SetDTR", [](CCommPort& p) { return p.SetDTR(0); }, "CCommPort::SetDTR\nPort not open, action failed"},
        {"SetRTS", [](CCommPort& p) { return p.SetRTS(0); }, "CCommPort::SetRTS\nPort not open, action failed"},
        {"GetStatus", [&](CCommPort& p) { return p.GetStatus(errors, queue); },
         "CCommPort::GetStatus\nPort not open, action failed"},
        {"GetCommModemStatus", [&](CCommPort& p) { return p.GetCommModemStatus(bits); },
         "CCommPort::GetCommModemStatus\nPort not open, action failed"},
        {"SetTimeouts", [](CCommPort& p) { return p.SetTimeouts(); }, "SetCommTimeouts failed"},
    };
    for (const auto& c : cases) {
        CCommPort port;
        count = 7;
        bits = 7;
        EXPECT_EQ(c.run(port), 0) << c.name;
        EXPECT_EQ(port.ErrorText(), c.text) << c.name;
    }

    CCommPort port;
    uint32_t read = 5;
    port.ReadPort(buffer, 4, read);
    EXPECT_EQ(read, 0u);
    uint32_t written = 5;
    port.WritePort(buffer, 4, written);
    EXPECT_EQ(written, 0u);
    bits = 5;
    port.GetCommModemStatus(bits);
    EXPECT_EQ(bits, 0u);
    port.ReadPort(buffer, 4, read);
    port.Close();  // closing a closed port does nothing
    std::string text;
    port.GetErrorText(text);
    EXPECT_EQ(text, "CCommPort::ReadPort\nPort not open, read failed");
}

TEST(CommPortFresh, StartsWithTheDocumentedFields)
{
    CCommPort port;
    EXPECT_EQ(port.PortName(), "None");
    EXPECT_EQ(port.BaudRate(), 300);
    EXPECT_EQ(port.ErrorText(), "No error");
    EXPECT_FALSE(port.IsOpen());
}

TEST(LineSettings, AreEightDataBitsEvenParityOneStopBitNoFlowControl)
{
    termios cooked{};
    cooked.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | IGNPAR;
    cooked.c_oflag = OPOST | ONLCR;
    cooked.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_cflag = CS7 | CSTOPB | PARODD | CRTSCTS | HUPCL;
    cooked.c_cc[VMIN] = 1;
    cooked.c_cc[VTIME] = 5;

    const termios t = BuildLineSettings(cooked, 9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & PARODD);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_iflag & INPCK) << "parity is checked on input";
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | IXANY)) << "no software flow control";
    EXPECT_FALSE(t.c_iflag & (ICRNL | ISTRIP | IGNPAR | PARMRK)) << "bytes pass unchanged";
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_EQ(t.c_cc[VMIN], 0) << "reads return at once";
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
}

TEST(LineSettings, NonStandardRatesGoThroughTheArbitraryRateCall)
{
    EXPECT_EQ(StandardSpeed(115200), std::optional<speed_t>(B115200));
    EXPECT_FALSE(StandardSpeed(14400).has_value());
    EXPECT_FALSE(StandardSpeed(0).has_value());
}

TEST(PortNames, MapToDevices)
{
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},      {"COM8", "/dev/ttyS7"},       {"com3", "/dev/ttyS2"},
        {"ttyUSB0", "/dev/ttyUSB0"}, {"/dev/pts/4", "/dev/pts/4"}, {"./sim-port", "./sim-port"},
        {"COM0", "/dev/COM0"},       {"COMX", "/dev/COMX"},        {"", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(DevicePathForPortName(name), path) << name;
    EXPECT_TRUE(IsNetworkPortName("rfc2217://localhost:7000"));
    EXPECT_FALSE(IsNetworkPortName("COM1"));
}

}  // namespace
}  // namespace vantor
