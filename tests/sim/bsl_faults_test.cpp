// The faults the simulated loader can be made to show, each as the bytes a host then receives.
#include "vantor_sim/bsl_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/bsl_host.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

const Bytes ProcessorInfo{0xF1, 0x49, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0x01, 0x30, 0xFF, 0xFF, 0xFF, 0xFF};

TEST(BslFaults, RefusedFrameIsAnsweredWithItsByteAndNotCarriedOut)
{
    const struct {
        std::string name;
        BslFaults faults;
        Bytes answer;
    } cases[] = {
        {"DefaultRefusal", BslFaults{.refuseFrame = 2}, Nak},
        {"OtherByte", BslFaults{.refuseFrame = 2, .refuseByte = 0x5A}, Bytes{0x5A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board("F149", c.faults);
        EXPECT_EQ(board.host.Password(), Ack);                       // frame 1
        EXPECT_EQ(board.host.Write(0x1100, Bytes{0, 0}), c.answer);  // frame 2
        EXPECT_EQ(board.target.Dump(0x1100, 2), Bytes(2, 0xFF));
        EXPECT_EQ(board.host.Write(0x1100, Bytes{0, 0}), Ack);  // frame 3
        EXPECT_EQ(board.target.Statistics().refusals, 0u);
    }
}

TEST(BslFaults, WrongSyncAnswerLeavesTheLoaderUnsynchronised)
{
    Board board("F149", BslFaults{.wrongSync = 2, .syncByte = 0x55});
    EXPECT_EQ(board.host.Sync(), Ack);
    board.host.Frame(0x18, 0xFF00, bsl::MassEraseKey);
    EXPECT_EQ(board.host.Sync(), Bytes{0x55});
    // A frame now is not taken: the loader still waits for a sync.
    EXPECT_EQ(board.host.Frame(0x18, 0xFF00, bsl::MassEraseKey), Nothing);
    EXPECT_FALSE(board.target.InFrame());
    EXPECT_EQ(board.target.Statistics().frames, 1u);
    EXPECT_EQ(board.host.Sync(), Ack);
}

TEST(BslFaults, ReadAnswerFaultsAlterWhatTheHostChecks)
{
    const Bytes good = DataAnswer(ProcessorInfo, 16);
    const struct {
        ReadFault fault;
        std::size_t size;
        std::size_t changedAt;  // the one byte that differs from the good answer
        uint8_t value;
    } cases[] = {
        {ReadFault::WrongHeader, 22, 0, 0x81},
        {ReadFault::WrongL1, 22, 2, 0x11},
        {ReadFault::WrongL2, 22, 3, 0x11},
        {ReadFault::CorruptData, 22, 4 + 8, static_cast<uint8_t>(ProcessorInfo[8] ^ 0x01)},
        {ReadFault::BadChecksum, 22, 20, static_cast<uint8_t>(good[20] ^ 0xFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ReadFaultName(c.fault)));
        Board board("F149", BslFaults{.readFault = c.fault});
        ASSERT_EQ(board.host.Password(), Ack);
        Bytes expected = good;
        expected[c.changedAt] = c.value;
        EXPECT_EQ(board.host.ReadAnswer(0x0FF0, 16), expected);
    }
    Board board("F149", BslFaults{.readFault = ReadFault::Short});
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.ReadAnswer(0x0FF0, 16), Bytes(good.begin(), good.end() - 1));
}

TEST(BslFaults, ReadFaultCanAimAtOneRead)
{
    Board board("F149", BslFaults{.readFault = ReadFault::WrongHeader, .readFaultAt = 2});
    ASSERT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.ReadAnswer(0x0FF0, 2)[0], 0x80);
    EXPECT_EQ(board.host.ReadAnswer(0x0FF0, 2)[0], 0x81);
    EXPECT_EQ(board.host.ReadAnswer(0x0FF0, 2)[0], 0x80);
}

TEST(BslFaults, SilentTargetAnswersNothing)
{
    Board silent("F149", BslFaults{.silent = true});
    EXPECT_EQ(silent.host.Sync(), Nothing);
    EXPECT_EQ(silent.target.Statistics().syncs, 1u);

    Board fallsSilent("F149", BslFaults{.silentFromFrame = 2});
    EXPECT_EQ(fallsSilent.host.Password(), Ack);
    EXPECT_EQ(fallsSilent.host.Sync(), Ack);
    EXPECT_EQ(fallsSilent.host.Frame(0x12, 0x1100, 2, Bytes{0, 0}), Nothing);
    EXPECT_EQ(fallsSilent.target.Dump(0x1100, 2), Bytes(2, 0xFF));
    EXPECT_EQ(fallsSilent.host.Sync(), Nothing);
}

TEST(BslFaults, LateAnswersWaitEvenInFastMode)
{
    const milliseconds delay(3000);
    {
        Board board("F149", BslFaults{.delay = delay});
        const TimePoint sent = board.host.Now();
        const std::vector<OutgoingByte> answer = board.host.Exchange(Bytes{bsl::Sync});
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0].value, bsl::Ack);
        EXPECT_EQ(answer[0].due - sent, delay);
    }
    // Aimed at frame 2: the syncs and frame 1 are on time.
    Board board("F149", BslFaults{.delay = delay, .delayFrame = 2});
    EXPECT_EQ(board.host.Password(), Ack);
    EXPECT_EQ(board.host.Sync(), Ack);
    const TimePoint sent = board.host.Now();
    const std::vector<OutgoingByte> answer = board.host.Exchange(CommandFrame(1, 0x14, 0x0FF0, 16));
    ASSERT_EQ(answer.size(), 22u);
    EXPECT_EQ(answer.front().due - sent, delay);
}

}  // namespace
}  // namespace vantor::sim
