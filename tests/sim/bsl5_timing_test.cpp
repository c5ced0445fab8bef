// The packet loader's time on a real line, on the model's own clock (nothing here waits): every
// byte one 8E1 character (11 bits) at the rate in force, the rate change taking effect after its
// acknowledge, and the flash parts' programming and erase times from their data sheets; the FRAM
// parts write at memory speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "sim/bsl5_host.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// 11 bit times, truncated to the nanosecond as the model's clock keeps them.
constexpr nanoseconds At9600{1'145'833};
constexpr nanoseconds At115200{95'486};

Bytes WrongPassword()
{
    Bytes core{bsl5::RxPassword};
    core.resize(33, 0x00);
    return core;
}

Duration Span(const std::vector<OutgoingByte>& answer)
{
    return answer.back().due - answer.front().due;
}

TEST(Bsl5Timing, EveryByteIsOneCharacterAtTheRateInForce)
{
    PacketPart part("F5438A", InLoader(WireTiming::RealTime(9600)));
    // TX buffer size: 6 bytes out, the acknowledge and the 8-byte data packet back, end to end.
    TimePoint sent = part.host.Now();
    std::vector<OutgoingByte> answer = part.Timed(Core(bsl5::TxBufferSize));
    ASSERT_EQ(answer.size(), 9u);
    EXPECT_EQ(answer.front().due - sent, 7 * At9600);
    EXPECT_EQ(answer.back().due - sent, 15 * At9600);

    // The rate change is acknowledged at the old rate; then only the new one counts.
    sent = part.host.Now();
    answer = part.Timed(Core(bsl5::ChangeBaudRate, {0x06}));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer.front().due - sent, 8 * At9600);
    part.HostRate(115200);
    sent = part.host.Now();
    answer = part.Timed(Core(bsl5::TxBufferSize));
    ASSERT_EQ(answer.size(), 9u);
    EXPECT_EQ(answer.back().due - sent, 15 * At115200);
}

// A 256-byte write from an even address, answered: the message leaves after the programming.
struct WriteCase {
    const char* name;
    const char* part;
    uint32_t address;
    Duration programming;  // what the data sheet's figures give for 128 words
};

TEST(Bsl5Timing, FlashProgramsWordByWordFramAtMemorySpeed)
{
    const WriteCase cases[] = {
        // SLAS655 and SLAS555: tWord at most 85 us.
        {"F5438A", "F5438A", 0x5C00, 128 * microseconds(85)},
        {"F5438AAbove64K", "F5438A", 0x20000, 128 * microseconds(85)},
        {"CC430F5147", "CC430F5147", 0x8000, 128 * microseconds(85)},
        {"FR5969", "FR5969", 0x4400, Duration::zero()},
        {"FR2355", "FR2355", 0x8000, Duration::zero()},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        PacketPart part(c.part, InLoader(WireTiming::RealTime(9600)));
        ASSERT_EQ(part.ToRate(0x06, 115200), Bytes{bsl5::Ack});
        ASSERT_EQ(part.Unlock(), MessageOf(bsl5::Success));
        const std::vector<OutgoingByte> answer = part.Timed(Addressed(bsl5::RxDataBlock, c.address, Bytes(256, 0x5A)));
        ASSERT_EQ(answer.size(), 8u);
        // The acknowledge at once, the message's 7 bytes after the programming (or after the
        // acknowledge, when the programming is over sooner).
        EXPECT_EQ(Span(answer), std::max<Duration>(c.programming, At115200) + 6 * At115200);
        EXPECT_EQ(part.target->Statistics().programTime, c.programming);
    }
}

TEST(Bsl5Timing, FlashErasesTakeTheDataSheetsEraseTime)
{
    // tErase at most 32 ms (SLAS655), for a segment and for the mass erase alike; the answer to a
    // wrong password comes after the mass erase it causes.
    const struct {
        const char* name;
        Bytes core;
        bool unlockFirst;
    } cases[] = {
        {"MassErase", Core(bsl5::MassErase), false},
        {"EraseSegment", Addressed(bsl5::EraseSegment, 0x5C00), true},
        {"WrongPassword", WrongPassword(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacketPart part("F5438A", InLoader(WireTiming::RealTime(9600)));
        if (c.unlockFirst) {
            ASSERT_EQ(part.Unlock(), MessageOf(bsl5::Success));
        }
        const std::vector<OutgoingByte> answer = part.Timed(c.core);
        ASSERT_EQ(answer.size(), 8u);
        EXPECT_EQ(Span(answer), milliseconds(32) + 6 * At9600);
        EXPECT_EQ(part.target->Statistics().eraseTime, milliseconds(32));
    }
}

TEST(Bsl5Timing, AFastWriteLeavesTheFlashPartDeafWhileItPrograms)
{
    // No answer tells the host when the flash is done: a packet sent at once is lost, one sent
    // after the programming time is heard. FRAM keeps up.
    for (const char* name : {"F5438A", "FR5969"}) {
        SCOPED_TRACE(name);
        PacketPart part(name, InLoader(WireTiming::RealTime(9600)));
        ASSERT_EQ(part.ToRate(0x06, 115200), Bytes{bsl5::Ack});
        ASSERT_EQ(part.Unlock(), MessageOf(bsl5::Success));
        const bool flash = !part.target->Profile().IsFram();
        EXPECT_EQ(part.Send(Addressed(bsl5::RxDataBlockFast, flash ? 0x5C00 : 0x4400, Bytes(256, 0x5A))),
                  Bytes{bsl5::Ack});
        EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), flash ? Bytes{} : part.Version());
        part.host.Wait(128 * microseconds(85));
        EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), part.Version());
    }
    // In fast mode the wire shows no time, and no deafness either; the statistics keep the figure.
    PacketPart fast("F5438A");
    ASSERT_EQ(fast.Unlock(), MessageOf(bsl5::Success));
    EXPECT_EQ(fast.Send(Addressed(bsl5::RxDataBlockFast, 0x5C00, Bytes(256, 0x5A))), Bytes{bsl5::Ack});
    EXPECT_EQ(fast.Send(Core(bsl5::TxBufferSize)), DataOf({0x04, 0x01}));
    EXPECT_EQ(fast.target->Statistics().programTime, 128 * microseconds(85));
}

TEST(Bsl5Timing, OddAddressesAndLengthsProgramByteWise)
{
    // From an odd address a byte first, then words, and a last odd byte alone: 1 + 2 + 1 writes.
    PacketPart part("F5438A");
    ASSERT_EQ(part.Unlock(), MessageOf(bsl5::Success));
    ASSERT_EQ(part.Send(Addressed(bsl5::RxDataBlock, 0x5C01, Bytes(6, 0x00))), MessageOf(bsl5::Success));
    EXPECT_EQ(part.target->Statistics().programTime, 4 * microseconds(85));
    // RAM takes no flash time.
    ASSERT_EQ(part.Send(Addressed(bsl5::RxDataBlock, 0x1C00, Bytes(6, 0x00))), MessageOf(bsl5::Success));
    EXPECT_EQ(part.target->Statistics().programTime, 4 * microseconds(85));
}

TEST(Bsl5Timing, TheRateChangeTakesNothingFasterThanThePart)
{
    Bsl5Profile slow = *FindBsl5Profile("FR5969");
    slow.fastestBaud = 57600;
    DirectWiring device(InLoader(), std::make_unique<Bsl5Target>(slow), HostStart);
    BslHost host(device);
    const Bytes refused{bsl5::UnknownBaudRate};
    EXPECT_EQ(host.Values(Bsl5Packet(Core(bsl5::ChangeBaudRate, {0x06}))), refused);
    EXPECT_EQ(host.Values(Bsl5Packet(Core(bsl5::ChangeBaudRate, {0x07}))), refused) << "no such code";
    EXPECT_EQ(host.Values(Bsl5Packet(Core(bsl5::ChangeBaudRate, {0x05}))), Bytes{bsl5::Ack});
}

}  // namespace
}  // namespace vantor::sim
