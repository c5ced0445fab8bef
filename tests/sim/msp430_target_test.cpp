// The simulated MSP430's bootstrap loader as a host meets it through the adapter: sync, password,
// protected commands, bad frames, the read answer, flash semantics, erases, load PC and timing.
// Cases whose answers TI documents otherwise ask for the kinder model by name.
#include "vantor_sim/msp430_target.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/bsl_host.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

Bytes Filled(std::size_t count, uint8_t value)
{
    return Bytes(count, value);
}

Bytes Counting(std::size_t count, uint8_t first = 0)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

TEST(Msp430Target, AnswersSyncOnlyWhileItsLoaderRuns)
{
    Adapter adapter({}, std::make_unique<Msp430Target>());
    BslHost host(adapter);
    EXPECT_EQ(host.Sync(), Nothing);  // off: the adapter has no one to give it to
    host.Enter();
    EXPECT_EQ(TargetOf(adapter).State(), Msp430State::Loader);
    EXPECT_EQ(host.Sync(), Ack);
    EXPECT_EQ(TargetOf(adapter).Statistics().syncs, 1u);
}

TEST(Msp430Target, PasswordIsTheVectorArea)
{
    const Bytes vectors = Counting(32, 0x40);
    const struct {
        std::string name;
        bool programmed;  // vectors loaded
        Bytes password;
        Bytes answer;
    } cases[] = {
        {"ErasedDeviceTakesAllFF", false, Filled(32, 0xFF), Ack},
        {"ProgrammedDeviceRefusesAllFF", true, Filled(32, 0xFF), Nak},
        {"ProgrammedDeviceTakesItsVectors", true, vectors, Ack},
        {"OneByteOff", true,
         [&] {
             Bytes b = vectors;
             b[31] ^= 1;
             return b;
         }(),
         Nak},
        {"ShortPassword", false, Filled(30, 0xFF), Nak},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        board.target.SetOptions(LoaderOptions::Lenient());
        if (c.programmed)
            board.target.Load(0xFFE0, vectors);
        EXPECT_EQ(board.host.Command(BslCommand::Password, 0xFFE0, 32, c.password), c.answer);
        EXPECT_EQ(board.target.Unlocked(), c.answer == Ack);
    }
}

TEST(Msp430Target, ProtectedCommandsAreRefusedUntilThePasswordIsAccepted)
{
    const Bytes data{0x00, 0x00};
    const struct {
        BslCommand command;
        uint16_t address;
        uint16_t length;
        Bytes data;
    } commands[] = {
        {BslCommand::Write, 0x1100, 2, data},
        {BslCommand::Read, 0x0FF0, 16, {}},
        {BslCommand::SegmentErase, 0x1100, bsl::SegmentEraseKey, {}},
        {BslCommand::EraseCheck, 0x1100, 2, {}},
        {BslCommand::Version, 0, 0, {}},
        {BslCommand::LoadPc, 0x1100, 0, {}},  // last: it leaves the loader
    };
    Board board("F169");
    board.target.SetOptions(LoaderOptions::Lenient());
    board.target.Load(0x1102, Bytes{0x00});
    for (const auto& c : commands) {
        SCOPED_TRACE(CommandName(static_cast<uint8_t>(c.command)));
        EXPECT_EQ(board.host.Command(c.command, c.address, c.length, c.data), Nak);
    }
    EXPECT_EQ(board.target.Dump(0x1100, 3), (Bytes{0xFF, 0xFF, 0x00}));
    EXPECT_EQ(board.target.State(), Msp430State::Loader);
    EXPECT_EQ(board.target.Statistics().refusals, std::size(commands));

    ASSERT_EQ(board.host.Password(), Ack);
    for (const auto& c : commands) {
        SCOPED_TRACE(CommandName(static_cast<uint8_t>(c.command)));
        const Bytes answer = board.host.Command(c.command, c.address, c.length, c.data);
        ASSERT_FALSE(answer.empty());
        EXPECT_NE(answer, Nak);
    }
    EXPECT_EQ(board.target.State(), Msp430State::Program);
}

TEST(Msp430Target, MassEraseNeedsNoPassword)
{
    Board board;
    board.target.Load(0xFFE0, Counting(32));
    EXPECT_EQ(board.host.Command(BslCommand::MassErase, 0xFF00, bsl::MassEraseKey), Ack);
    EXPECT_FALSE(board.target.Unlocked());
    EXPECT_EQ(board.host.Password(), Ack);
}

TEST(Msp430Target, UnlockIsLostWhenTheLoaderStartsAgain)
{
    const struct {
        std::string name;
        void (*restart)(BslHost&);
    } cases[] = {
        {"PowerOffAndEntry", [](BslHost& host) { host.Enter(); }},
        {"EntryWithoutPowerOff",
         [](BslHost& host) {
             for (const char* command : {"B", "B", "B", "B", "B", "ABEHP", "ABEH", "HDEDEDCEU"})
                 host.Values(std::span(reinterpret_cast<const uint8_t*>(command), std::strlen(command)));
         }},
        {"LoadPcIntoTheLoader", [](BslHost& host) { EXPECT_EQ(host.LoadPc(0x0C22), Ack); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        ASSERT_EQ(board.host.Password(), Ack);
        c.restart(board.host);
        EXPECT_EQ(board.target.State(), Msp430State::Loader);
        EXPECT_FALSE(board.target.Unlocked());
        EXPECT_EQ(board.host.ReadAnswer(0x0FF0, 16), Nak);
    }
}

TEST(Msp430Target, RefusesFramesItCannotTakeAndCarriesNothingOut)
{
    const Bytes two{0x00, 0x00};
    Bytes badChecksum = CommandFrame(0, 0x12, 0x1100, 2, two);
    badChecksum.back() ^= 0x01;
    const struct {
        std::string name;
        Bytes frame;
        Bytes answer;
    } cases[] = {
        {"BadChecksum", badChecksum, Nak},
        // The loader cannot tell where such a frame ends and refuses it at once.
        {"L1AndL2Differ", {0x80, 0x12, 0x06, 0x08}, Nak},
        {"OddL1", {0x80, 0x12, 0x05, 0x05}, Nak},
        {"LengthParameterAndDataDisagree", CommandFrame(0, 0x12, 0x1100, 4, two), Nak},
        {"ReadWithData", CommandFrame(0, 0x14, 0x1100, 2, two), Nak},
        {"UnknownCommand", CommandFrame(0, 0x22, 0x1100, 0), Nak},
        {"VersionCommandOfLaterLoaders", CommandFrame(0, 0x1E, 0, 0), Nak},
        {"SegmentEraseWithWrongKey", CommandFrame(0, 0x16, 0x1100, 0xA500), Nak},
        {"MassEraseWithWrongKey", CommandFrame(0, 0x18, 0xFF00, 0xA502), Nak},
        // Any sequence number is taken.
        {"AnySequenceNumber", CommandFrame(0xE, 0x12, 0x1100, 2, two), Ack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        board.target.Load(0x1100, Bytes{0x12, 0x34});
        ASSERT_EQ(board.host.Password(), Ack);
        ASSERT_EQ(board.host.Sync(), Ack);
        EXPECT_EQ(board.host.Values(c.frame), c.answer);
        EXPECT_FALSE(board.target.InFrame());
        EXPECT_EQ(board.target.Dump(0x1100, 2), c.answer == Ack ? two : (Bytes{0x12, 0x34}));
        EXPECT_EQ(board.target.Statistics().frames, 2u);
        // The loader waits for the next sync.
        EXPECT_EQ(board.host.Sync(), Ack);
    }
}

TEST(Msp430Target, ReadAnswerCarriesLengthsDataAndChecksum)
{
    Board board;
    board.target.SetOptions(LoaderOptions::Lenient());
    ASSERT_EQ(board.host.Password(), Ack);
    const Bytes info = board.host.ReadAnswer(0x0FF0, 16);
    EXPECT_EQ(info, DataAnswer(Bytes{0xF1, 0x49, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x30, 0xFF, 0xFF,
                                     0xFF, 0xFF},
                               16));
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 4), (Bytes{0x80, 0x00, 0x10, 0x10}));
    EXPECT_EQ(FrameChecksum(info), 0x0000);

    board.target.Load(0x1101, Bytes{0x5A});
    EXPECT_EQ(board.host.Read(0x1101, 1), Bytes{0x5A});
    EXPECT_EQ(board.host.ReadAnswer(0x1100, 0), DataAnswer({}, 0));
    // A count above 255 gets its data, but the length bytes only hold its low byte.
    const Bytes large = board.host.ReadAnswer(0x1100, 300);
    ASSERT_EQ(large.size(), 306u);
    EXPECT_EQ(large[2], 0x2C);
    EXPECT_EQ(large[3], 0x2C);
    EXPECT_EQ(board.target.Statistics().reads, 4u);
}

TEST(Msp430Target, FlashWritesStoreTheAndOfOldAndNew)
{
    Board board;
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Write(0x1100, Bytes{0xF0, 0xF0}), Ack);
    // This loader does not verify: the frame is acknowledged, and only a read-back tells.
    EXPECT_EQ(board.host.Write(0x1100, Bytes{0x0F, 0xFF}), Ack);
    EXPECT_EQ(board.host.Read(0x1100, 2), (Bytes{0x00, 0xF0}));
    EXPECT_EQ(board.host.Command(BslCommand::MassErase, 0xFF00, bsl::MassEraseKey), Ack);
    EXPECT_EQ(board.host.Write(0x1100, Bytes{0x0F, 0xFF}), Ack);
    EXPECT_EQ(board.host.Read(0x1100, 2), (Bytes{0x0F, 0xFF}));
}

TEST(Msp430Target, VerifyingLoadersRefuseWritesThatDoNotReadBack)
{
    Board board("F413");
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Write(0xE000, Bytes{0xF0, 0xF0}), Ack);
    EXPECT_EQ(board.host.Write(0xE000, Bytes{0x0F, 0xFF}), Nak);
    // Programmed all the same: the loader compares after writing.
    EXPECT_EQ(board.target.Dump(0xE000, 2), (Bytes{0x00, 0xF0}));
    EXPECT_EQ(board.host.Write(0xE000, Bytes{0x00, 0xF0}), Ack);
}

TEST(Msp430Target, WritesOutsideRamAndFlashAreLostAndVerifyingLoadersSaySo)
{
    const struct {
        std::string_view profile;
        uint16_t address;
        Bytes answer;
        bool stored;
    } cases[] = {
        {"F149", 0x0C20, Ack, false},                                                             // boot ROM
        {"F149", 0x0A00, Ack, false},                                                             // absent
        {"F169", 0x0C20, Nak, false}, {"F169", 0x0A00, Nak, false}, {"F169", 0x0300, Ack, true},  // RAM takes anything
        {"F169", 0x0120, Ack, true},  // peripherals, kept as plain storage
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.address));
        Board board(c.profile);
        ASSERT_EQ(board.host.Password(), Ack);
        const Bytes before = board.target.Dump(c.address, 2);
        const Bytes data{static_cast<uint8_t>(~before[0]), static_cast<uint8_t>(~before[1])};
        EXPECT_EQ(board.host.Write(c.address, data), c.answer);
        EXPECT_EQ(board.target.Dump(c.address, 2), c.stored ? data : before);
    }
}

TEST(Msp430Target, SegmentEraseTakesOneSegmentMassEraseAllFlash)
{
    Board board;
    board.target.SetOptions(LoaderOptions::Lenient());
    board.target.Load(0x1000, Bytes(0xF000, 0x00));
    board.target.Load(0xFFE0, Counting(32));
    ASSERT_EQ(board.host.Password(Counting(32)), Ack);

    EXPECT_EQ(board.host.Command(BslCommand::SegmentErase, 0x1180, bsl::SegmentEraseKey), Ack);
    EXPECT_EQ(board.target.Dump(0x1100, 0x100), Bytes(0x100, 0xFF));
    EXPECT_EQ(board.target.Dump(0x10FF, 1), Bytes{0x00});
    EXPECT_EQ(board.target.Dump(0x1200, 1), Bytes{0x00});

    EXPECT_EQ(board.host.Command(BslCommand::SegmentErase, 0x1000, bsl::MainOrInfoEraseKey), Ack);
    EXPECT_EQ(board.target.Dump(0x1000, 0x100), Bytes(0x100, 0xFF));
    EXPECT_EQ(board.target.Dump(0x1200, 1), Bytes{0x00});

    EXPECT_EQ(board.host.Command(BslCommand::MassErase, 0xFF00, bsl::MassEraseKey), Ack);
    EXPECT_EQ(board.target.Dump(0x1000, 0xF000), Bytes(0xF000, 0xFF));
    // The password is now the erased vector area: the old one is refused.
    EXPECT_EQ(board.target.Password(), ErasedPassword);
    EXPECT_EQ(board.host.Password(Counting(32)), Nak);
    EXPECT_EQ(board.host.Password(), Ack);
    const Msp430Statistics& statistics = board.target.Statistics();
    EXPECT_EQ(statistics.segmentErases, 1u);
    EXPECT_EQ(statistics.massErases, 1u);
}

TEST(Msp430Target, MassEraseOfA2xxPartSparesItsCalibrationSegment)
{
    Board board("F2274");
    const Bytes calibration = board.target.Dump(0x10C0, 64);
    board.target.Load(0x1000, Bytes(0xC0, 0x00));
    EXPECT_EQ(board.host.Command(BslCommand::MassErase, 0xFF00, bsl::MassEraseKey), Ack);
    EXPECT_EQ(board.target.Dump(0x1000, 0xC0), Bytes(0xC0, 0xFF));
    EXPECT_EQ(board.target.Dump(0x10C0, 64), calibration);
}

TEST(Msp430Target, WrongPasswordErasesA2xxPartUnlessItsKeySaysNot)
{
    const struct {
        std::string name;
        std::optional<Bytes> key;  // at 0xFFDE
        bool erased;
    } cases[] = {
        {"NoKey", std::nullopt, true},
        {"KeyZero", Bytes{0x00, 0x00}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board("F2274");
        board.target.SetOptions(LoaderOptions::Lenient());
        board.target.Load(0x8000, Bytes{0x12, 0x34});
        board.target.Load(0xFFE0, Counting(32));
        if (c.key)
            board.target.Load(0xFFDE, *c.key);
        EXPECT_EQ(board.host.Password(), Nak);
        EXPECT_EQ(board.target.Dump(0x8000, 2) == Bytes(2, 0xFF), c.erased);
        EXPECT_EQ(board.target.Statistics().massErases, c.erased ? 1u : 0u);
    }
    // On the 1.x loaders a wrong password only costs the refusal.
    Board board("F149");
    board.target.SetOptions(LoaderOptions::Lenient());
    board.target.Load(0xFFE0, Counting(32));
    EXPECT_EQ(board.host.Password(), Nak);
    const std::array<uint8_t, 32> password = board.target.Password();
    EXPECT_EQ(Bytes(password.begin(), password.end()), Counting(32));
}

TEST(Msp430Target, KeyAA55DisablesA2xxLoader)
{
    Adapter adapter({}, std::make_unique<Msp430Target>(*FindMsp430Profile("F2274")));
    TargetOf(adapter).Load(0xFFDE, Bytes{0x55, 0xAA});
    BslHost host(adapter);
    host.Enter();
    EXPECT_EQ(TargetOf(adapter).State(), Msp430State::Program);
    EXPECT_EQ(host.Sync(), Nothing);
}

TEST(Msp430Target, LoadPcGoesWhereItIsSent)
{
    const struct {
        std::string name;
        uint16_t address;
        Msp430State state;
        Bytes syncAfter;
    } cases[] = {
        {"IntoTheLoadersRom", 0x0C22, Msp430State::Loader, Ack},
        {"IntoFlash", 0x1100, Msp430State::Program, Nothing},
        {"IntoRamWithoutThePatch", 0x0220, Msp430State::Program, Nothing},
        {"IntoAbsentMemory", 0x0A00, Msp430State::Program, Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        ASSERT_EQ(board.host.Password(), Ack);
        EXPECT_EQ(board.host.LoadPc(c.address), Ack);
        EXPECT_EQ(board.target.State(), c.state);
        EXPECT_EQ(board.host.Sync(), c.syncAfter);
        if (c.state == Msp430State::Program) {
            EXPECT_EQ(board.target.ProgramCounter(), c.address);
        }
        // Only a new entry brings the loader back.
        board.host.Enter();
        EXPECT_EQ(board.host.Sync(), Ack);
    }
}

TEST(Msp430Target, LoadAndDumpForTests)
{
    Board board;
    const MemoryImage image{{0x1100, Counting(20)}, {0xFFFE, Bytes{0x00, 0x11}}};
    EXPECT_TRUE(board.target.LoadImage(image));
    EXPECT_EQ(board.target.Dump(0x1100, 20), Counting(20));
    EXPECT_EQ(board.target.Dump(0xFFFE, 2), (Bytes{0x00, 0x11}));
    EXPECT_FALSE(board.target.LoadImage({{0x0A00, Bytes{1, 2}}}));
}

// Answer times in real-time mode: the frame's last byte is complete one character time after it
// started, the loader works for its flash time, and its acknowledge takes one character time.
TEST(Msp430Target, AnswersAfterTheFlashTimesOfItsProfile)
{
    const WireTiming timing = WireTiming::RealTime(9600);
    const Duration byte = timing.ByteTime();
    const struct {
        std::string name;
        std::string_view profile;
        BslCommand command;
        uint16_t address;
        uint16_t length;
        std::size_t dataBytes;
        nanoseconds processing;
    } cases[] = {
        // 128 bytes x 35 cycles at 350 kHz
        {"WriteOneByteAtATime", "F149", BslCommand::Write, 0x1100, 128, 128, nanoseconds(12'800'000)},
        // 64 words x 30 cycles at 350 kHz
        {"WriteWordsOf2xx", "F2274", BslCommand::Write, 0x8000, 128, 128, nanoseconds(5'485'714)},
        {"WriteToRamTakesNoFlashTime", "F149", BslCommand::Write, 0x0300, 128, 128, nanoseconds(0)},
        // 4819 cycles at 350 kHz
        {"SegmentErase", "F149", BslCommand::SegmentErase, 0x1100, bsl::SegmentEraseKey, 0, nanoseconds(13'768'571)},
        // 5297 cycles at 350 kHz; at 308 kHz the 17.2 ms of the 1.10 loader; 10593 cycles of the 2xx
        {"MassErase", "F149", BslCommand::MassErase, 0xFF00, bsl::MassEraseKey, 0, nanoseconds(15'134'285)},
        {"MassEraseOf110", "F149-1.10", BslCommand::MassErase, 0xFF00, bsl::MassEraseKey, 0, nanoseconds(17'198'051)},
        {"MassEraseOf2xx", "F2274", BslCommand::MassErase, 0xFF00, bsl::MassEraseKey, 0, nanoseconds(30'265'714)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterOptions options;
        options.timing = timing;
        Board board(c.profile, {}, options);
        ASSERT_EQ(board.host.Password(), Ack);
        ASSERT_EQ(board.host.Sync(), Ack);
        const Msp430Statistics before = board.target.Statistics();
        const Bytes data(c.dataBytes, 0x00);
        const Bytes frame = CommandFrame(0, static_cast<uint8_t>(c.command), c.address, c.length, data);
        const TimePoint sent = board.host.Now();
        const std::vector<OutgoingByte> answer = board.host.Exchange(frame);
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0].value, bsl::Ack);
        EXPECT_EQ(answer[0].due - sent, static_cast<int64_t>(frame.size() + 1) * byte + c.processing);
        const Msp430Statistics& after = board.target.Statistics();
        EXPECT_EQ(after.FlashTime() - before.FlashTime(), c.processing);
    }
}

TEST(Msp430Target, FastModeShowsNoFlashTimeButCountsIt)
{
    Board board;
    ASSERT_EQ(board.host.Password(), Ack);
    ASSERT_EQ(board.host.Sync(), Ack);
    const TimePoint sent = board.host.Now();
    const std::vector<OutgoingByte> answer = board.host.Exchange(CommandFrame(0, 0x18, 0xFF00, bsl::MassEraseKey));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].due, sent);
    EXPECT_EQ(board.target.Statistics().eraseTime, nanoseconds(15'134'285));
}

TEST(Msp430Target, TraceAndRecordDecodeFrames)
{
    Board board;
    std::vector<std::string> lines;
    board.adapter.SetTrace([&](const std::string& line) { lines.push_back(line); });
    board.adapter.Recorded().Clear();
    EXPECT_EQ(board.host.Command(BslCommand::MassErase, 0xFF00, bsl::MassEraseKey), Ack);
    EXPECT_EQ(board.adapter.Recorded().EventNames(EventKind::Target), (std::vector<std::string>{"sync", "mass erase"}));
    const std::string all = [&] {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }();
    EXPECT_NE(all.find("80 18 04 04 00 FF 06 A5 7D B9  to target  mass erase address FF00, length A506: main and "
                       "information flash erased"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("target<   90  ack"), std::string::npos) << all;
}

}  // namespace
}  // namespace vantor::sim
