// Direct DTR/RTS wiring through the exports: the library and the simulated target set to the same
// cable start the loader, unlock it, write and verify a block and reset the target into its
// program; the simulator's record shows the pins. The target is served as a network serial port
// (RFC 2217), the transport that carries DTR and RTS, and reached through the real serial port
// class. The adapter's pauses are skipped; the simulator is fast.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/last_error.h"
#include "support/recording_window.h"
#include "support/simulated_board.h"
#include "vantor.h"
#include "vantor_loader.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/rfc2217_server.h"
#include "vantor_wiring.h"

namespace {

using vantor::sim::DirectOptions;
using vantor::sim::DirectWiring;
using vantor::sim::EventKind;
using vantor::sim::LineConvention;
using vantor::sim::LineWiring;
using vantor::sim::Msp430State;
using vantor::sim::Msp430Target;
using vantor::sim::TargetMode;
using vantor::test::LastError;
using vantor::test::RecordingWindow;
using vantor::test::SkippingTime;
using vantor::test::Text;

// A cable as the library's flags and the simulator's options each describe it.
struct Cable {
    const char* name;
    int32_t flags;
    LineWiring wiring;
};

LineWiring Wiring(LineConvention convention, bool invertReset, bool invertTest, bool swapLines)
{
    LineWiring wiring;
    wiring.convention = convention;
    wiring.invertReset = invertReset;
    wiring.invertTest = invertTest;
    wiring.swapLines = swapLines;
    return wiring;
}

struct Convention {
    const char* name;
    int32_t flag;
    LineConvention sim;
};

struct Variant {
    const char* name;
    int32_t flags;
    bool invertReset, invertTest, swapLines;
};

const Convention Conventions[] = {
    {"TiReference", 0, LineConvention::TiReference},
    {"Ttl", VantorWiringTtl, LineConvention::Ttl},
};

const Variant Variants[] = {
    {"AsIs", 0, false, false, false},
    {"InvertedReset", VantorWiringInvertReset, true, false, false},
    {"InvertedTest", VantorWiringInvertTest, false, true, false},
    {"Swapped", VantorWiringSwapLines, false, false, true},
};

Cable MakeCable(const Convention& convention, const Variant& variant)
{
    return {variant.name, convention.flag | variant.flags,
            Wiring(convention.sim, variant.invertReset, variant.invertTest, variant.swapLines)};
}

// The simulated target on its own network port, and the library opened on it with a wiring.
class DirectBoard {
public:
    DirectBoard(const LineWiring& simWiring, int32_t libraryFlags)
        : device(Options(simWiring), std::make_unique<Msp430Target>(*vantor::sim::FindMsp430Profile("F149"))),
          server(device)
    {
        started = server.Start();
        wiringSet = SetWiring_VANTOR(VantorWiringDirect, libraryFlags);
        RegisterHWND_VANTOR(&window.window, 1124, -1);
        opened = started && Open_VANTOR(server.PortName().c_str(), 9600);
        device.Recorded().Clear();
        window.Clear();
    }
    ~DirectBoard()
    {
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
        SetWiring_VANTOR(VantorWiringAdapter, 0);
        server.Stop();
    }

    // The pin levels each line change gave, in order ("RST low", "TEST high", ...).
    std::vector<std::string> Pins() const
    {
        std::vector<std::string> pins;
        for (const auto& event : device.Recorded().Events()) {
            if (event.kind == EventKind::Dtr || event.kind == EventKind::Rts)
                pins.push_back(event.detail);
        }
        return pins;
    }
    Msp430Target& Target()
    {
        Msp430Target* target = nullptr;
        device.WithTarget([&](vantor::sim::Target& t) { target = &static_cast<Msp430Target&>(t); });
        return *target;
    }

    SkippingTime time;
    RecordingWindow window;
    DirectWiring device;
    vantor::sim::Rfc2217Server server;
    bool started = false;
    int wiringSet = 0;
    int opened = 0;

private:
    static DirectOptions Options(const LineWiring& wiring)
    {
        DirectOptions options;
        options.wiring = wiring;
        return options;
    }
};

const std::vector<std::string> EntrySequence = {"RST low",   "TEST high", "TEST low",
                                                "TEST high", "RST high",  "TEST low"};

class MatchingCable : public ::testing::TestWithParam<std::tuple<Convention, Variant>> {};

TEST_P(MatchingCable, StartsTheLoaderWritesAndResetsIntoTheProgram)
{
    const Cable cable = MakeCable(std::get<0>(GetParam()), std::get<1>(GetParam()));
    DirectBoard board(cable.wiring, cable.flags);
    ASSERT_TRUE(board.started);
    ASSERT_EQ(board.wiringSet, 1) << LastError();
    ASSERT_EQ(board.opened, 1) << LastError();
    ASSERT_EQ(board.device.Mode(), TargetMode::Application) << "the lines rest with the target running";

    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    EXPECT_EQ(board.device.Mode(), TargetMode::Bootloader);
    EXPECT_EQ(board.Pins(), EntrySequence);

    std::array<uint8_t, 32> erased{};
    erased.fill(0xFF);
    ASSERT_EQ(MassErase_VANTOR(), 1) << LastError();
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    EXPECT_TRUE(board.Target().Unlocked());
    const std::vector<uint8_t> block = {0x31, 0x40, 0x00, 0x0A, 0x80, 0x90, 0xA0, 0xFF, 0x00, 0x3C};
    ASSERT_EQ(TxData_VANTOR(0x1100, block.data(), static_cast<uint32_t>(block.size()), 1), 1) << LastError();
    ASSERT_EQ(VerifyData_VANTOR(0x1100, block.data(), static_cast<uint32_t>(block.size())), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(0x1100, block.size()), block);
    EXPECT_EQ(board.Target().Dump(0x110A, 2), (std::vector<uint8_t>{0xFF, 0xFF}));

    board.device.Recorded().Clear();
    ASSERT_EQ(ResetTarget_VANTOR(), 1) << LastError();
    EXPECT_EQ(board.device.Mode(), TargetMode::Application);
    EXPECT_NE(board.Target().State(), Msp430State::Loader);
    // TEST stayed low (it rested there after the entry), reset was pulsed.
    EXPECT_EQ(board.Pins(), (std::vector<std::string>{"RST low", "RST high"}));
    EXPECT_FALSE(board.device.TestPin());
    EXPECT_EQ(board.Target().Dump(0x1100, block.size()), block);
}

INSTANTIATE_TEST_SUITE_P(Cables, MatchingCable,
                         ::testing::Combine(::testing::ValuesIn(Conventions), ::testing::ValuesIn(Variants)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
                         });

// A library set for one cable and a board wired with the other: the entry sequence runs and
// reports success, as the adapter's does, and the first loader command says no answer came.
TEST(MismatchedCable, FailsAtTheFirstLoaderCommandWithNoAnswer)
{
    const struct {
        const char* name;
        int32_t libraryFlags;
        LineConvention board;
    } cases[] = {
        {"LibraryTiBoardTtl", 0, LineConvention::Ttl},
        {"LibraryTtlBoardTi", VantorWiringTtl, LineConvention::TiReference},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectBoard board(Wiring(c.board, false, false, false), c.libraryFlags);
        ASSERT_EQ(board.opened, 1) << LastError();
        EXPECT_EQ(InitializeTarget_VANTOR(0), 1) << LastError();
        EXPECT_NE(board.device.Mode(), TargetMode::Bootloader);
        EXPECT_EQ(MassErase_VANTOR(), 0);
        EXPECT_EQ(LastError().rfind("Unable to read ack\nComm receive timed-out, 0 bytes available", 0), 0u)
            << LastError();
        EXPECT_NE(LastError().find("\nNo answer from the bootstrap loader since the entry sequence: the cable may "
                                   "not be the wiring chosen"),
                  std::string::npos)
            << LastError();
    }
}

// The cable line is said only while nothing has come back since the entry: a loader that has
// answered and then falls silent was started, whatever else is wrong.
TEST(MismatchedCable, NotSaidOnceTheLoaderHasAnswered)
{
    DirectBoard board(Wiring(LineConvention::TiReference, false, false, false), 0);
    ASSERT_EQ(board.opened, 1) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(0), 1) << LastError();
    ASSERT_EQ(MassErase_VANTOR(), 1) << LastError();
    board.device.WithTarget([](vantor::sim::Target& target) {
        vantor::sim::BslFaults faults;
        faults.silent = true;
        static_cast<Msp430Target&>(target).SetFaults(faults);
    });
    EXPECT_EQ(MassErase_VANTOR(), 0);
    EXPECT_EQ(LastError(), "Unable to read ack\nComm receive timed-out, 0 bytes available (00000000)");
    ASSERT_EQ(InitializeTarget_VANTOR(0), 1) << LastError();
    EXPECT_EQ(MassErase_VANTOR(), 0);
    EXPECT_NE(LastError().find("since the entry sequence"), std::string::npos) << "a new entry, heard from no more";
}

class DirectExports : public ::testing::Test {
protected:
    DirectExports() : board(LineWiring{}, 0) {}
    DirectBoard board;
};

// No supply switch: success, a line that says nothing was switched, and nothing on the wire.
TEST_F(DirectExports, PowerOnAndOffSayThereIsNoSupplySwitch)
{
    ASSERT_EQ(board.opened, 1) << LastError();
    const std::string noSwitch = "No supply switch on direct wiring: target supply not switched";
    EXPECT_EQ(PowerOff_VANTOR(), 1);
    EXPECT_EQ(PowerOn_VANTOR(), 1);
    EXPECT_EQ(board.window.Only("text:"),
              (std::vector<std::string>{Text(1, ""), Text(0, noSwitch), Text(1, ""), Text(0, noSwitch)}));
    EXPECT_TRUE(board.window.Only("log:").empty());
    EXPECT_EQ(board.device.Recorded().Counts().bytes, 0u);
    EXPECT_TRUE(board.Pins().empty());
    EXPECT_EQ(board.device.Mode(), TargetMode::Application);
}

TEST_F(DirectExports, AdapterFunctionsSayThereIsNoAdapter)
{
    ASSERT_EQ(board.opened, 1) << LastError();
    EXPECT_EQ(InitializeAdapter_VANTOR(), 1) << LastError();
    EXPECT_EQ(board.window.Only("text:"),
              (std::vector<std::string>{Text(1, ""), Text(0, "No adapter: direct DTR/RTS wiring")}));
    uint16_t version = 7;
    uint32_t serial = 7;
    EXPECT_EQ(GetAdapterInfo_VANTOR(&version, &serial), 1);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(serial, 0u);
    int32_t signal = 7;
    EXPECT_EQ(PollTargetSignal_VANTOR(&signal), 0);
    EXPECT_EQ(LastError(), "No target signal on direct wiring");
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(board.device.Recorded().Counts().bytes, 0u);
    EXPECT_TRUE(board.Pins().empty());
}

// The entry sequence names the cable it assumed, so a mismatch can be told from the log.
TEST_F(DirectExports, InitializeTargetLogsTheWiring)
{
    ASSERT_EQ(board.opened, 1) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    const auto logs = board.window.Only("log:");
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        vantor::test::Log(NotifyLogHost, "Direct wiring, TI reference interface: DTR asserted = "
                                                         "RST high, RTS asserted = TEST low\n")),
              logs.end());
}

// The lines hold the target's reset, so with direct wiring the port must not drop them when it
// closes (a tty drops DTR and RTS on its last close while HUPCL is set): the target would stay
// in reset after the program that reset it into its own program has ended.
TEST(DirectWiringPort, KeepsItsLinesWhenItCloses)
{
    vantor::test::SimulatedBoard board;  // any pseudo-terminal will do
    auto hangsUpOnClose = [&] {
        const int fd = ::open(board.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios settings{};
        const bool read = fd >= 0 && ::tcgetattr(fd, &settings) == 0;
        if (fd >= 0)
            ::close(fd);
        return read && (settings.c_cflag & HUPCL) != 0;
    };
    {
        // A serial port's driver starts with HUPCL set; a pseudo-terminal's does not.
        const int fd = ::open(board.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios settings{};
        ASSERT_EQ(::tcgetattr(fd, &settings), 0);
        settings.c_cflag |= HUPCL;
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);
        ::close(fd);
    }
    ASSERT_TRUE(hangsUpOnClose());
    for (const bool direct : {false, true}) {
        ASSERT_EQ(SetWiring_VANTOR(direct ? VantorWiringDirect : VantorWiringAdapter, 0), 1) << LastError();
        ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
        Close_VANTOR();
        EXPECT_EQ(hangsUpOnClose(), !direct) << (direct ? "direct wiring" : "the adapter");
    }
}

// A wiring set on an open port holds from the next operation on, its flags included, and so does
// the way back to the adapter: no operation keeps to the wiring the port was opened with. The
// board swaps its lines; the library is opened for TI's interface as it comes.
TEST(SetWiring, TakesHoldOnAnOpenPort)
{
    DirectBoard board(Wiring(LineConvention::TiReference, false, false, true), 0);
    ASSERT_EQ(board.opened, 1) << LastError();
    ASSERT_EQ(SetWiring_VANTOR(VantorWiringDirect, VantorWiringSwapLines), 1) << LastError();
    EXPECT_EQ(board.device.Mode(), TargetMode::Application);
    board.device.Recorded().Clear();
    ASSERT_EQ(InitializeTarget_VANTOR(0), 1) << LastError();
    EXPECT_EQ(board.device.Mode(), TargetMode::Bootloader);
    EXPECT_EQ(board.Pins(), EntrySequence);
    ASSERT_EQ(MassErase_VANTOR(), 1) << LastError();

    ASSERT_EQ(SetWiring_VANTOR(VantorWiringAdapter, 0), 1) << LastError();
    board.window.Clear();
    EXPECT_EQ(PowerOff_VANTOR(), 1) << LastError();
    EXPECT_EQ(board.window.Only("text:"), (std::vector<std::string>{Text(1, ""), Text(0, "Powering down target"),
                                                                    Text(1, ""), Text(0, "Target powered down")}));
    EXPECT_EQ(ChangeLoaderBaudRate_VANTOR(19200), 0);
    EXPECT_EQ(LastError(),
              "Baud rate change needs direct wiring: the bootloader adapter carries the loader at 9600 baud only");

    ASSERT_EQ(SetWiring_VANTOR(VantorWiringDirect, VantorWiringSwapLines), 1) << LastError();
    board.device.Recorded().Clear();
    ASSERT_EQ(InitializeTarget_VANTOR(0), 1) << LastError();
    EXPECT_EQ(board.device.Mode(), TargetMode::Bootloader);
    EXPECT_EQ(board.Pins(), EntrySequence);
}

TEST(SetWiring, RefusesWhatItDoesNotKnowAndChangesNothing)
{
    ASSERT_EQ(SetWiring_VANTOR(VantorWiringDirect, VantorWiringTtl | VantorWiringSwapLines), 1);
    const struct {
        const char* name;
        int32_t wiring;
        int32_t flags;
        const char* text;
    } cases[] = {
        {"UnknownWiring", 2, 0, "SetWiring_VANTOR() called with an unknown wiring 2"},
        {"NegativeWiring", -1, 0, "SetWiring_VANTOR() called with an unknown wiring -1"},
        {"UnknownFlag", VantorWiringDirect, VantorWiringTtl | 0x40,
         "SetWiring_VANTOR() called with unknown flags 0x40"},
        {"FlagsForTheAdapter", VantorWiringAdapter, VantorWiringTtl,
         "SetWiring_VANTOR() called with flags for the adapter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetWiring_VANTOR(c.wiring, c.flags), 0);
        EXPECT_EQ(LastError(), c.text);
        int32_t wiring = 7;
        int32_t flags = 7;
        ASSERT_EQ(GetWiring_VANTOR(&wiring, &flags), 1);
        EXPECT_EQ(wiring, VantorWiringDirect);
        EXPECT_EQ(flags, VantorWiringTtl | VantorWiringSwapLines);
    }
    int32_t flags = 0;
    EXPECT_EQ(GetWiring_VANTOR(nullptr, &flags), 0);
    EXPECT_EQ(LastError(), "GetWiring_VANTOR() called with a NULL wiring");
    ASSERT_EQ(SetWiring_VANTOR(VantorWiringAdapter, 0), 1);
}

}  // namespace
