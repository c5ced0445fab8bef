// What each loader can (vantor_loader.h), end to end: the library on direct wiring, through the
// real serial port class on an rfc2217:// name, against the simulator's directly wired target with
// each built-in loader profile. The network port carries the host's line rate to the simulator,
// whose record shows the rate the host set and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/last_error.h"
#include "support/recording_window.h"
#include "vantor.h"
#include "vantor_additions.h"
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
using vantor::sim::Msp430Target;
using vantor::test::LastError;
using vantor::test::RecordingWindow;
using vantor::test::SkippingTime;

const std::string NotUnlocked = "Bootloader version not known: set the password first";

// A directly wired target with one loader profile on its own network port, the library opened on
// it at 9600 baud with direct wiring.
class LoaderBoard {
public:
    explicit LoaderBoard(const char* profile)
        : device(DirectOptions{}, std::make_unique<Msp430Target>(*vantor::sim::FindMsp430Profile(profile))),
          server(device)
    {
        started = server.Start();
        SetWiring_VANTOR(VantorWiringDirect, 0);
        RegisterHWND_VANTOR(&window.window, 1124, -1);
        opened = started && Open_VANTOR(server.PortName().c_str(), 9600) && SetPatchFile_VANTOR(VANTOR_SIM_PATCH);
    }
    ~LoaderBoard()
    {
        ClearStop_VANTOR();
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
        SetWiring_VANTOR(VantorWiringAdapter, 0);
        server.Stop();
    }
    LoaderBoard(const LoaderBoard&) = delete;
    LoaderBoard& operator=(const LoaderBoard&) = delete;

    // The loader started, the flash mass-erased and the erased device's password accepted.
    bool StartErased()
    {
        const std::vector<uint8_t> erased(32, 0xFF);
        return InitializeTarget_VANTOR(1) == 1 && MassErase_VANTOR() == 1 && SetPasswordData_VANTOR(erased.data()) == 1;
    }
    Msp430Target& Target()
    {
        Msp430Target* target = nullptr;
        device.WithTarget([&](vantor::sim::Target& t) { target = &static_cast<Msp430Target&>(t); });
        return *target;
    }
    uint32_t LineBaud() const { return device.Line().baud; }
    // The host's line settings ("line 38400 8E1") and the loader's commands ("change baud rate"), in
    // the order the simulator saw them.
    std::vector<std::string> LinesAndCommands() const
    {
        std::vector<std::string> seen;
        for (const auto& event : device.Recorded().Events()) {
            if (event.kind == EventKind::Line)
                seen.push_back("line " + event.detail);
            else if (event.kind == EventKind::Target && event.name != "sync")
                seen.push_back(event.name);
        }
        return seen;
    }
    // What reached the simulator since the last clear before a read of two bytes that goes out
    // behind it: the read's sync, and its frame of eight header and two checksum bytes where the
    // sync is answered. The read waits for its answer or its time-out, so by then anything sent
    // before it has arrived.
    std::vector<uint8_t> BytesBeforeARead()
    {
        uint8_t buffer[2];
        uint32_t received = 0;
        RxData_VANTOR(0x0FF0, buffer, 2, &received);
        std::vector<uint8_t> bytes = device.Recorded().ByteValues();
        const std::size_t read = bytes.size() >= 11 && bytes[bytes.size() - 9] == 0x14 ? 11 : 1;
        if (bytes.size() < read || bytes[bytes.size() - read] != 0x80)
            return {0xEE};
        bytes.resize(bytes.size() - read);
        return bytes;
    }

    SkippingTime time;
    RecordingWindow window;
    DirectWiring device;
    vantor::sim::Rfc2217Server server;
    bool started = false;
    bool opened = false;
};

struct AbilityRow {
    const char* name;
    const char* profile;
    int32_t abilities;
    uint32_t fastestBaud;
};

void PrintTo(const AbilityRow& row, std::ostream* os)
{
    *os << row.name;
}

class AbilitiesPerLoader : public ::testing::TestWithParam<AbilityRow> {};

TEST_P(AbilitiesPerLoader, KnownOnceThePasswordIsAccepted)
{
    LoaderBoard board(GetParam().profile);
    ASSERT_TRUE(board.opened) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    int32_t abilities = -1;
    uint32_t fastest = 1;
    EXPECT_EQ(GetLoaderAbilities_VANTOR(&abilities, &fastest), 0);
    EXPECT_EQ(LastError(), NotUnlocked);
    EXPECT_EQ(abilities, 0);
    EXPECT_EQ(fastest, 0u);

    ASSERT_TRUE(board.StartErased()) << LastError();
    ASSERT_EQ(GetLoaderAbilities_VANTOR(&abilities, &fastest), 1) << LastError();
    EXPECT_EQ(abilities, GetParam().abilities);
    EXPECT_EQ(fastest, GetParam().fastestBaud);
}

constexpr int32_t AllAbilities = VantorLoaderVerifiesWrites | VantorLoaderEraseCheck | VantorLoaderChangeBaudRate;

INSTANTIATE_TEST_SUITE_P(Profiles, AbilitiesPerLoader,
                         ::testing::Values(AbilityRow{"F149_Loader130", "F149", 0, 9600},
                                           AbilityRow{"F149_Loader110", "F149-1.10", 0, 9600},
                                           AbilityRow{"F413_Loader140", "F413", VantorLoaderVerifiesWrites, 9600},
                                           AbilityRow{"F169_Loader160", "F169", AllAbilities, 38400},
                                           AbilityRow{"F2274_Loader212", "F2274",
                                                      VantorLoaderVerifiesWrites | VantorLoaderChangeBaudRate, 38400}),
                         [](const auto& row) { return std::string(row.param.name); });

class RateChange : public ::testing::TestWithParam<const char*> {};

// The loader acknowledges at 9600, the host's line follows to 38400 before the next frame, and a
// block goes out and comes back byte for byte at the new rate; the next start of the loader or of
// the target's program brings the port back to 9600.
TEST_P(RateChange, WritesAndVerifiesAtTheNewRateUntilTheTargetStartsAgain)
{
    LoaderBoard board(GetParam());
    ASSERT_TRUE(board.opened) << LastError();
    ASSERT_TRUE(board.StartErased()) << LastError();
    board.device.Recorded().Clear();

    ASSERT_EQ(ChangeLoaderBaudRate_VANTOR(38400), 1) << LastError();
    EXPECT_EQ(board.Target().UartBaud(), 38400u);
    EXPECT_EQ(board.LineBaud(), 38400u);
    std::vector<uint8_t> block(64);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(0x31 + 7 * i);
    ASSERT_EQ(TxData_VANTOR(0xF000, block.data(), static_cast<uint32_t>(block.size()), 1), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(0xF000, block.size()), block);
    EXPECT_EQ(board.LinesAndCommands(),
              (std::vector<std::string>{"change baud rate", "line 38400 8E1", "write", "read"}));

    board.device.Recorded().Clear();
    ASSERT_TRUE(board.StartErased()) << LastError();
    EXPECT_EQ(board.Target().UartBaud(), 0u) << "the loader starts at its own rate";
    const std::vector<std::string> restarted = board.LinesAndCommands();
    ASSERT_FALSE(restarted.empty());
    EXPECT_EQ(restarted.front(), "line 9600 8E1");

    ASSERT_EQ(ChangeLoaderBaudRate_VANTOR(19200), 1) << LastError();
    EXPECT_EQ(board.LineBaud(), 19200u);
    ASSERT_EQ(ResetTarget_VANTOR(), 1) << LastError();
    EXPECT_EQ(board.LineBaud(), 9600u);
}

INSTANTIATE_TEST_SUITE_P(LoadersWithTheCommand, RateChange, ::testing::Values("F169", "F2274"),
                         [](const auto& row) { return std::string(row.param); });

// A loader that acknowledges the command and stays at 9600 is not lost: the sync at 38400 goes
// unheard, the port goes back to 9600, where the loader answers, and it is still unlocked there.
// One that stops answering altogether leaves the call failing with the time-out.
TEST(RateChangeNotFollowed, PortBackAtTheOldRateWhereTheLoaderStillAnswers)
{
    LoaderBoard board("F169");
    ASSERT_TRUE(board.opened) << LastError();
    ASSERT_TRUE(board.StartErased()) << LastError();
    vantor::sim::BslFaults faults;
    faults.ignoreRateChange = true;
    board.Target().SetFaults(faults);

    EXPECT_EQ(ChangeLoaderBaudRate_VANTOR(38400), 0);
    EXPECT_EQ(LastError(),
              "The bootloader acknowledged 38400 baud but answers at 9600 baud only: the port is back at 9600 baud");
    EXPECT_EQ(board.LineBaud(), 9600u);
    const std::vector<uint8_t> block = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(TxData_VANTOR(0xF000, block.data(), static_cast<uint32_t>(block.size()), 1), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(0xF000, block.size()), block);

    faults = {};
    faults.silentFromFrame = board.Target().Statistics().frames + 1;
    board.Target().SetFaults(faults);
    EXPECT_EQ(ChangeLoaderBaudRate_VANTOR(38400), 0);
    EXPECT_EQ(LastError().rfind("Unable to read ack\nComm receive timed-out", 0), 0u) << LastError();
    EXPECT_EQ(board.LineBaud(), 9600u) << "no acknowledge: the port stays";
}

struct RefusalRow {
    const char* name;
    const char* profile;
    bool unlock;
    bool adapter;  // the library set to the adapter after the unlock
    std::function<int()> call;
    std::string text;
};

void PrintTo(const RefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

class Refused : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Refused, SendsNothingAndSaysWhy)
{
    const RefusalRow& row = GetParam();
    LoaderBoard board(row.profile);
    ASSERT_TRUE(board.opened) << LastError();
    ASSERT_TRUE(row.unlock ? board.StartErased() : InitializeTarget_VANTOR(1) == 1) << LastError();
    if (row.adapter) {
        ASSERT_EQ(SetWiring_VANTOR(VantorWiringAdapter, 0), 1) << LastError();
    }
    board.device.Recorded().Clear();

    EXPECT_EQ(row.call(), 0);
    EXPECT_EQ(LastError(), row.text);
    EXPECT_EQ(board.BytesBeforeARead(), std::vector<uint8_t>{});
    EXPECT_EQ(board.LineBaud(), 9600u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        RefusalRow{"RateChangeThroughTheAdapter", "F169", true, true, [] { return ChangeLoaderBaudRate_VANTOR(38400); },
                   "Baud rate change needs direct wiring: the bootloader adapter carries the loader at 9600 baud only"},
        RefusalRow{"RateNotInTheTable", "F169", true, false, [] { return ChangeLoaderBaudRate_VANTOR(57600); },
                   "Baud rate 57600 is not one the F169's bootloader takes: 9600, 19200 or 38400"},
        RefusalRow{"RateChangeWithoutTheCommand", "F413", true, false,
                   [] { return ChangeLoaderBaudRate_VANTOR(38400); },
                   "Bootloader 1.40 of the F413 has no change baud rate command"},
        RefusalRow{"RateChangeBeforeUnlock", "F169", false, false, [] { return ChangeLoaderBaudRate_VANTOR(38400); },
                   NotUnlocked},
        RefusalRow{"EraseCheckWithoutTheCommand", "F2274", true, false, [] { return EraseCheck_VANTOR(0x8000, 0x200); },
                   "Bootloader 2.02 of the F2274 has no erase check command"},
        RefusalRow{"EraseCheckBeforeUnlock", "F169", false, false, [] { return EraseCheck_VANTOR(0xE000, 0x200); },
                   NotUnlocked},
        RefusalRow{"EraseCheckPastFFFF", "F169", true, false, [] { return EraseCheck_VANTOR(0xFF00, 0x200); },
                   "Unable to check erasure of 0200 bytes at FF00: the range runs past FFFF"},
        RefusalRow{"EraseCheckOfNothing", "F169", true, false, [] { return EraseCheck_VANTOR(0xE000, 0); },
                   "Unable to check erasure of 0000 bytes at E000: the range is empty"}),
    [](const auto& row) { return std::string(row.param.name); });

class EraseCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.opened) << LastError();
        ASSERT_TRUE(board.StartErased()) << LastError();
    }
    LoaderBoard board{"F169"};
};

TEST_F(EraseCheck, TellsErasedFromProgrammedBytes)
{
    EXPECT_EQ(EraseCheck_VANTOR(0x1000, 0xF000), 1)
        << "information and main flash after the mass erase: " << LastError();
    const std::vector<uint8_t> block = {0x31, 0x40, 0x00, 0x0A, 0x80, 0x90, 0xA0, 0x7F};
    ASSERT_EQ(TxData_VANTOR(0xE000, block.data(), static_cast<uint32_t>(block.size()), 0), 1) << LastError();

    const struct {
        const char* name;
        uint32_t address, length;
        int result;
        std::string text;
    } cases[] = {
        {"OverTheBlock", 0xE000, 0x200, 0, "Not erased: 0200 bytes at E000 are not all FF"},
        {"ItsLastByteAlone", 0xE007, 1, 0, "Not erased: 0001 bytes at E007 are not all FF"},
        {"JustAfterIt", 0xE008, 0x1F8, 1, ""},
        // Longer than one command carries: the first piece holds RAM and registers.
        {"AllMemory", 0x0000, 0x10000, 0, "Not erased: FFFE bytes at 0000 are not all FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EraseCheck_VANTOR(c.address, c.length), c.result);
        if (c.result == 0) {
            EXPECT_EQ(LastError(), c.text);
        }
    }
}

TEST_F(EraseCheck, LostAnswerIsNotANotErased)
{
    vantor::sim::BslFaults faults;
    faults.silentFromFrame = board.Target().Statistics().frames + 1;
    board.Target().SetFaults(faults);
    EXPECT_EQ(EraseCheck_VANTOR(0xE000, 0x200), 0);
    EXPECT_EQ(
        LastError().rfind("Erase check of 0200 bytes at E000 failed\nUnable to read ack\nComm receive timed-out", 0),
        0u)
        << LastError();
}

// A refused password locks the loader again, and a locked loader answers the erase check with
// DATA_NAK whatever the flash holds: the check is refused before it is sent, not read as "not
// erased". The next accepted password opens it again.
TEST_F(EraseCheck, RefusedPasswordLocksTheCheckUntilTheNextAcceptedOne)
{
    const std::vector<uint8_t> wrong(32, 0x11);
    ASSERT_EQ(SetPasswordData_VANTOR(wrong.data()), 0);
    board.device.Recorded().Clear();
    EXPECT_EQ(EraseCheck_VANTOR(0xE000, 0x200), 0);
    EXPECT_EQ(LastError(), "Bootloader locked: the last password was not accepted");
    EXPECT_EQ(board.BytesBeforeARead(), std::vector<uint8_t>{});

    const std::vector<uint8_t> erased(32, 0xFF);
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    EXPECT_EQ(EraseCheck_VANTOR(0xE000, 0x200), 1) << LastError();
}

// Both commands talk to the target: a pending request ends them before they send anything, and
// the abilities, which send nothing, leave it pending.
TEST_F(EraseCheck, StopRequestEndsTheCommandsBeforeTheyStart)
{
    board.device.Recorded().Clear();
    RequestStop_VANTOR();
    int32_t abilities = 0;
    uint32_t fastest = 0;
    EXPECT_EQ(GetLoaderAbilities_VANTOR(&abilities, &fastest), 1) << LastError();
    EXPECT_EQ(EraseCheck_VANTOR(0xE000, 0x200), 0);
    EXPECT_EQ(LastError(), "Stopped on request");
    RequestStop_VANTOR();
    EXPECT_EQ(ChangeLoaderBaudRate_VANTOR(38400), 0);
    EXPECT_EQ(LastError(), "Stopped on request");
    EXPECT_EQ(board.BytesBeforeARead(), std::vector<uint8_t>{});
    EXPECT_EQ(EraseCheck_VANTOR(0xE000, 0x200), 1) << "each request ended one call: " << LastError();
}

}  // namespace

namespace {

// The flash's segments as the part has them, and the erase of a whole section, on every loader.
struct SectionRow {
    const char* profile;
    uint32_t infoSegment;
    uint32_t locked;
    size_t mainEraseFrames;  // the F41x's cumulative erase time needs 19
};

void PrintTo(const SectionRow& row, std::ostream* os)
{
    *os << row.profile;
}

class FlashSections : public ::testing::TestWithParam<SectionRow> {};

TEST_P(FlashSections, SegmentsKnownOnceThePasswordIsAccepted)
{
    LoaderBoard board(GetParam().profile);
    ASSERT_TRUE(board.opened) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    VantorFlashSegments segments{1, 1, 1, 1, 1};
    EXPECT_EQ(GetFlashSegments_VANTOR(&segments), 0);
    EXPECT_EQ(LastError(), NotUnlocked);
    EXPECT_EQ(segments.infoSegmentSize, 0u);
    EXPECT_EQ(EraseMainOrInfo_VANTOR(0xFE00), 0);
    EXPECT_EQ(LastError(), NotUnlocked);

    ASSERT_TRUE(board.StartErased()) << LastError();
    ASSERT_EQ(GetFlashSegments_VANTOR(&segments), 1) << LastError();
    EXPECT_EQ(segments.infoStart, 0x1000u);
    EXPECT_EQ(segments.mainStart, 0x1100u);
    EXPECT_EQ(segments.infoSegmentSize, GetParam().infoSegment);
    EXPECT_EQ(segments.mainSegmentSize, 512u);
    EXPECT_EQ(segments.lockedInfoSegment, GetParam().locked);
}

// An address in the main memory erases all of it and nothing else; one in the information memory
// all of that but a locked segment; one below the flash is refused before anything is sent.
TEST_P(FlashSections, EraseMainOrInfoClearsOneSectionOnly)
{
    LoaderBoard board(GetParam().profile);
    ASSERT_TRUE(board.opened && board.StartErased()) << LastError();
    const uint32_t main = vantor::sim::FindMsp430Profile(GetParam().profile)->regions.back().first;
    const std::vector<uint8_t> info = board.Target().Dump(0x1000, 0x100);
    board.Target().Load(0x1000, std::vector<uint8_t>(GetParam().locked != 0 ? 0xC0 : 0x100, 0x5A));
    board.Target().Load(static_cast<uint16_t>(main), std::vector<uint8_t>(0x10000 - main, 0xA5));
    const std::vector<uint8_t> programmedInfo = board.Target().Dump(0x1000, 0x100);
    board.device.Recorded().Clear();

    ASSERT_EQ(EraseMainOrInfo_VANTOR(0xFE00), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(static_cast<uint16_t>(main), 0x10000 - main),
              std::vector<uint8_t>(0x10000 - main, 0xFF));
    EXPECT_EQ(board.Target().Dump(0x1000, 0x100), programmedInfo);
    const auto commands = board.LinesAndCommands();
    EXPECT_EQ(commands, std::vector<std::string>(GetParam().mainEraseFrames, "segment erase"));

    ASSERT_EQ(EraseMainOrInfo_VANTOR(0x1000), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(0x1000, 0x100), info) << "erased, but for a locked segment's calibration data";

    board.device.Recorded().Clear();
    EXPECT_EQ(EraseMainOrInfo_VANTOR(0x0200), 0);
    EXPECT_EQ(LastError(), "Unable to erase the section at 0200: it is neither main nor information memory");
    EXPECT_TRUE(board.device.Recorded().Bytes().empty());
}

INSTANTIATE_TEST_SUITE_P(Profiles, FlashSections,
                         ::testing::Values(SectionRow{"F149", 128, 0, 1}, SectionRow{"F149-1.10", 128, 0, 1},
                                           SectionRow{"F413", 128, 0, 19}, SectionRow{"F169", 128, 0, 1},
                                           SectionRow{"F2274", 64, 0x10C0, 1}),
                         [](const auto& row) {
                             std::string name = row.param.profile;
                             std::replace(name.begin(), name.end(), '-', '_');
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace
