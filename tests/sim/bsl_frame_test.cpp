#include "vantor_sim/bsl_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantor::sim {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BslFrame, MassEraseFrameWithSequenceZero)
{
    EXPECT_EQ(CommandFrame(0, 0x18, 0xFF00, 0xA506),
              (Bytes{0x80, 0x18, 0x04, 0x04, 0x00, 0xFF, 0x06, 0xA5, 0x7D, 0xB9}));
    // The sequence number only changes the header, and the checksum's low byte with it.
    EXPECT_EQ(CommandFrame(1, 0x18, 0xFF00, 0xA506),
              (Bytes{0x81, 0x18, 0x04, 0x04, 0x00, 0xFF, 0x06, 0xA5, 0x7C, 0xB9}));
}

TEST(BslFrame, ChecksumOfAFrameWithItsChecksumIsZero)
{
    const Bytes data{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    EXPECT_EQ(FrameChecksum(CommandFrame(7, 0x12, 0x1100, 6, data)), 0x0000);
    const Bytes answer = DataAnswer(Bytes{0x01, 0x02, 0x03, 0x04}, 4);
    EXPECT_EQ(answer, (Bytes{0x80, 0x00, 0x04, 0x04, 0x01, 0x02, 0x03, 0x04, 0x79, 0xFD}));
    EXPECT_EQ(FrameChecksum(answer), 0x0000);
}

struct ReceiveCase {
    std::string name;
    Bytes bytes;  // from the header on
    FrameReceiver::Result result;
    std::size_t endsAfter;  // bytes taken when the result came
};

void PrintTo(const ReceiveCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameReceiving : public testing::TestWithParam<ReceiveCase> {};

TEST_P(FrameReceiving, EndsWhereTheLengthsSay)
{
    const ReceiveCase& c = GetParam();
    FrameReceiver receiver;
    receiver.Start(c.bytes[0]);
    FrameReceiver::Result result = FrameReceiver::Result::Pending;
    std::size_t taken = 1;
    while (result == FrameReceiver::Result::Pending && taken < c.bytes.size())
        result = receiver.Feed(c.bytes[taken++]);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(taken, c.endsAfter);
    EXPECT_FALSE(receiver.Active());
}

Bytes WithBadChecksum(Bytes frame)
{
    frame.back() ^= 0x01;
    return frame;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameReceiving,
    testing::Values(
        ReceiveCase{"NoData", CommandFrame(0, 0x18, 0xFF00, 0xA506), FrameReceiver::Result::Complete, 10},
        ReceiveCase{"DataAndAnySequence", CommandFrame(0xF, 0x12, 0x1100, 4, Bytes{1, 2, 3, 4}),
                    FrameReceiver::Result::Complete, 14},
        // A following byte is not part of the frame.
        ReceiveCase{"StopsAtItsEnd", Concat(CommandFrame(3, 0x14, 0x0FF0, 16), {0x80}), FrameReceiver::Result::Complete,
                    10},
        ReceiveCase{"BadChecksumStillFramed", WithBadChecksum(CommandFrame(0, 0x1A, 0x0C22, 0)),
                    FrameReceiver::Result::Complete, 10},
        ReceiveCase{"L1AndL2Differ", Bytes{0x80, 0x12, 0x08, 0x06, 0, 0, 0, 0, 0, 0}, FrameReceiver::Result::Malformed,
                    4},
        ReceiveCase{"OddL1", Bytes{0x80, 0x12, 0x05, 0x05, 0, 0, 0, 0, 0, 0}, FrameReceiver::Result::Malformed, 4},
        ReceiveCase{"L1BelowFour", Bytes{0x80, 0x12, 0x02, 0x02, 0, 0, 0, 0}, FrameReceiver::Result::Malformed, 4}),
    [](const testing::TestParamInfo<ReceiveCase>& row) { return row.param.name; });

TEST(BslFrame, ReceivedFieldsAndChecksumVerdict)
{
    const Bytes data{0xDE, 0xAD, 0xBE, 0xEF};
    for (const bool corrupt : {false, true}) {
        Bytes frame = CommandFrame(5, 0x12, 0x1234, 4, data);
        if (corrupt)
            frame[9] ^= 0x40;  // a data byte
        FrameReceiver receiver;
        receiver.Start(frame[0]);
        for (std::size_t i = 1; i < frame.size(); ++i)
            receiver.Feed(frame[i]);
        const BslFrame& got = receiver.Frame();
        EXPECT_EQ(got.header, 0x85);
        EXPECT_EQ(got.command, 0x12);
        EXPECT_EQ(got.address, 0x1234);
        EXPECT_EQ(got.length, 4);
        EXPECT_EQ(got.data.size(), 4u);
        EXPECT_EQ(got.checksumOk, !corrupt);
    }
}

}  // namespace
}  // namespace vantor::sim
