// The commands each loader version has, as TI documents them: change baud rate from 1.60 on, and
// the answers TI's documents give where the default model answers otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/bsl_host.h"
#include "vantor_sim/msp430_target.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;
using std::chrono::nanoseconds;

Bytes ChangeBaudRate(BslHost& host, uint8_t d3)
{
    // D1 and D2 (the clock settings) ride in the address field, D3 in the length's low byte.
    return host.Command(BslCommand::ChangeBaudRate, 0x8E87, d3);
}

TEST(LoaderCommands, ChangeBaudRateFromVersion160OnNeedingNoPassword)
{
    const struct {
        std::string_view profile;
        Bytes answer;
    } cases[] = {
        {"F149-1.10", Nak}, {"F149", Nak}, {"F413", Nak}, {"F169", Ack}, {"F2274", Ack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile));
        Board board(c.profile);
        EXPECT_EQ(ChangeBaudRate(board.host, 1), c.answer);
        EXPECT_EQ(board.target.UartBaud(), c.answer == Ack ? 19200u : 0u);
        if (c.answer == Ack)
            board.adapter.SetLineSettings({19200, 8, Parity::Even, StopBits::One}, board.host.Now());
        EXPECT_EQ(board.host.Sync(), Ack) << "the loader carries on";
    }
}

TEST(LoaderCommands, ChangeBaudRateSelectsOneOfThreeRates)
{
    const struct {
        uint8_t d3;
        Bytes answer;
        uint32_t rate;
    } cases[] = {{0, Ack, 9600}, {1, Ack, 19200}, {2, Ack, 38400}, {3, Nak, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.d3));
        Board board("F169");
        EXPECT_EQ(ChangeBaudRate(board.host, c.d3), c.answer);
        EXPECT_EQ(board.target.UartBaud(), c.rate);
    }
}

// In real time: the acknowledge leaves at the old rate, the loader answers at the new one from then
// on, and the host's own bytes take the time of the rate the host set. The kinder model, which
// hears a host at the old rate too.
TEST(LoaderCommands, ChangedRateTimesTheLoadersAnswers)
{
    AdapterOptions options;
    options.timing = WireTiming::RealTime(9600);
    Board board("F169", {}, options);
    board.target.SetOptions(LoaderOptions::Lenient());
    const Duration at9600 = nanoseconds(1'145'833);
    const Duration at38400 = nanoseconds(286'458);
    ASSERT_EQ(board.host.Sync(), Ack);
    const Bytes frame = CommandFrame(0, static_cast<uint8_t>(BslCommand::ChangeBaudRate), 0x8E87, 2);
    TimePoint sent = board.host.Now();
    std::vector<OutgoingByte> answer = board.host.Exchange(frame);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].due - sent, static_cast<int64_t>(frame.size() + 1) * at9600);

    // A host that stays at 9600 sends at 9600 and is answered at 38400.
    sent = board.host.Now();
    answer = board.host.Exchange(Bytes{bsl::Sync});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].due - sent, at9600 + at38400);
    // A frame after each sync: a second sync would be taken for a frame's header.
    ASSERT_EQ(board.host.Frame(static_cast<uint8_t>(BslCommand::Password), 0xFFE0, 32, ErasedPassword), Ack);

    board.adapter.SetLineSettings({38400, 8, Parity::Even, StopBits::One}, board.host.Now());
    sent = board.host.Now();
    answer = board.host.Exchange(Bytes{bsl::Sync});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].due - sent, 2 * at38400);

    // A new entry starts the loader at the rate of the line again.
    board.host.Enter();
    EXPECT_EQ(board.target.UartBaud(), 0u);
}

TEST(LoaderCommands, WithoutTheCommandTheLoaderRefusesIt)
{
    const struct {
        std::string name;
        std::string_view profile;
        BslCommand command;
    } cases[] = {
        {"EraseCheckBefore150", "F413", BslCommand::EraseCheck},
        {"VersionOn2xx", "F2274", BslCommand::Version},
        {"MemoryOffsetBelow64KB", "F169", BslCommand::SetMemoryOffset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board(c.profile);
        ASSERT_EQ(board.host.Password(), Ack);
        EXPECT_EQ(board.host.Command(c.command, 0x1100, 2), Nak);
        EXPECT_EQ(board.target.Statistics().refusals, 1u);
    }
}

// Where TI's documents say otherwise than the default: a wrong password acknowledged (and the
// loader still locked), the version command open without it.
TEST(LoaderCommands, AnswersAsDocumentedWhenAskedTo)
{
    const struct {
        std::string name;
        std::string_view profile;
        LoaderOptions options;
        Bytes wrongPassword;
        bool versionOpen;
        bool erased;
    } cases[] = {
        {"KinderModel", "F169", LoaderOptions::Lenient(), Nak, false, false},
        {"WrongPasswordAcknowledged", "F169", {.ackWrongPassword = true}, Ack, false, false},
        {"VersionOpen", "F169", {.openVersionCommand = true}, Nak, true, false},
        {"WrongPasswordStillErasesA2xx", "F2274", {.ackWrongPassword = true}, Ack, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board(c.profile);
        board.target.SetOptions(c.options);
        const uint32_t flash = board.target.Profile().regions.back().first;
        board.target.Load(flash, Bytes{0x12, 0x34});
        board.target.Load(0xFFE0, Bytes(32, 0x55));
        EXPECT_EQ(board.host.Password(), c.wrongPassword);
        EXPECT_FALSE(board.target.Unlocked());
        EXPECT_EQ(board.host.ReadAnswer(0x0FF0, 2), Nak) << "still locked";
        EXPECT_EQ(board.target.Dump(flash, 2) == Bytes(2, 0xFF), c.erased);
        if (board.target.Profile().extendedCommands) {
            const Bytes version = board.host.Command(BslCommand::Version, 0, 0);
            EXPECT_EQ(version.size() == 22, c.versionOpen);
        }
    }
}

}  // namespace
}  // namespace vantor::sim
