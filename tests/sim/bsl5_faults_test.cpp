// The faults the packet loader can be made to show, each as a host meets it on the line: silence,
// wrong bytes in place of the acknowledge, a refusing message, altered data answers, late answers,
// a refused or ignored rate change and an erase that keeps the part silent. Packets and data
// answers are counted from 1 over the part's life.
#include "vantor_sim/bsl_faults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sim/bsl5_host.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using std::chrono::milliseconds;

// TI's example answer to TX buffer size (SLAU319 section 3.6.3), acknowledge first.
const Bytes BufferSize{0x00, 0x80, 0x03, 0x00, 0x3A, 0x04, 0x01, 0x1D, 0x12};
const Bytes Nothing{};

struct Step {
    Bytes sent;  // as it goes on the line
    Bytes answer;
};

struct FaultCase {
    const char* name;
    BslFaults faults;
    std::vector<Step> steps;
};

BslFaults With(void (*set)(BslFaults&))
{
    BslFaults faults;
    set(faults);
    return faults;
}

TEST(Bsl5Faults, EachFaultAsTheHostMeetsIt)
{
    const Bytes size = Bsl5Packet(Core(bsl5::TxBufferSize));
    const FaultCase cases[] = {
        {"Silent", With([](BslFaults& f) { f.silent = true; }), {{size, Nothing}, {{0x81}, Nothing}}},
        {"SilentFromThe2ndPacket",
         With([](BslFaults& f) { f.silentFromFrame = 2; }),
         {{size, BufferSize}, {size, Nothing}, {{0x81}, Nothing}, {size, Nothing}}},
        {"WrongByteForTheAcknowledge",
         With([](BslFaults& f) {
             f.refuseFrame = 1;
             f.refuseByte = 0x55;
         }),
         {{size, {0x55}}, {size, BufferSize}}},
        {"RefusingMessageAndNothingDone",
         With([](BslFaults& f) {
             f.refuseMessageAt = 1;
             f.refuseMessage = bsl5::PasswordError;
         }),
         {{Bsl5Packet(Core(bsl5::MassErase)), MessageOf(bsl5::PasswordError)}, {size, BufferSize}}},
        // The data answer altered as TI's example would be: 80 03 00 3A 04 01 1D 12.
        {"WrongHeader",
         With([](BslFaults& f) { f.readFault = ReadFault::WrongHeader; }),
         {{size, {0x00, 0x81, 0x03, 0x00, 0x3A, 0x04, 0x01, 0x1D, 0x12}}}},
        {"WrongLengthLow",
         With([](BslFaults& f) { f.readFault = ReadFault::WrongL1; }),
         {{size, {0x00, 0x80, 0x04, 0x00, 0x3A, 0x04, 0x01, 0x1D, 0x12}}}},
        {"WrongLengthHigh",
         With([](BslFaults& f) { f.readFault = ReadFault::WrongL2; }),
         {{size, {0x00, 0x80, 0x03, 0x01, 0x3A, 0x04, 0x01, 0x1D, 0x12}}}},
        {"ShortAnswer",
         With([](BslFaults& f) { f.readFault = ReadFault::Short; }),
         {{size, {0x00, 0x80, 0x03, 0x00, 0x3A, 0x04, 0x01, 0x1D}}}},
        {"CorruptData",
         With([](BslFaults& f) { f.readFault = ReadFault::CorruptData; }),
         {{size, {0x00, 0x80, 0x03, 0x00, 0x3A, 0x04, 0x00, 0x1D, 0x12}}}},
        {"BadChecksumOnlyOnThe2ndDataAnswer",
         With([](BslFaults& f) {
             f.readFault = ReadFault::BadChecksum;
             f.readFaultAt = 2;
         }),
         {{size, BufferSize}, {size, {0x00, 0x80, 0x03, 0x00, 0x3A, 0x04, 0x01, 0xE2, 0x12}}, {size, BufferSize}}},
        {"RateChangeRefused",
         With([](BslFaults& f) { f.refuseRateChange = true; }),
         {{Bsl5Packet(Core(bsl5::ChangeBaudRate, {0x02})), {bsl5::UnknownBaudRate}}, {size, BufferSize}}},
        // Acknowledged and not taken: the host, still at 9600, is heard.
        {"RateChangeIgnored",
         With([](BslFaults& f) { f.ignoreRateChange = true; }),
         {{Bsl5Packet(Core(bsl5::ChangeBaudRate, {0x06})), {bsl5::Ack}}, {size, BufferSize}}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        PacketPart part("F5438A", InLoader(), c.faults);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            EXPECT_EQ(part.host.Values(c.steps[i].sent), c.steps[i].answer);
        }
        // Nothing a fault answered in place of the loader was done.
        EXPECT_EQ(part.target->Statistics().massErases, 0u);
    }
}

TEST(Bsl5Faults, AnIgnoredRateChangeLeavesAHostAtTheNewRateUnheard)
{
    BslFaults faults;
    faults.ignoreRateChange = true;
    PacketPart part("FR5969", InLoader(), faults);
    EXPECT_EQ(part.ToRate(0x06, 115200), Bytes{bsl5::Ack});
    EXPECT_EQ(part.target->UartBaud(), 9600u);
    // The loader's UART keeps 9600 8E1: at 115200 the host's packet is noise to it, and so would
    // its answer be.
    EXPECT_NE(part.Send(Core(bsl5::TxVersion)), MessageOf(bsl5::Locked));
    part.HostRate(9600);
    EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), MessageOf(bsl5::Locked));
}

TEST(Bsl5Faults, DelaysHoldInFastModeToo)
{
    const struct {
        const char* name;
        uint64_t delayFrame;
        Duration first;   // how late the answer to the first packet is
        Duration second;  // and to the second
    } cases[] = {
        {"EveryAnswer", 0, milliseconds(300), milliseconds(300)},
        {"The2ndPacketOnly", 2, Duration::zero(), milliseconds(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BslFaults faults;
        faults.delay = milliseconds(300);
        faults.delayFrame = c.delayFrame;
        PacketPart part("F5438A", InLoader(), faults);
        for (const Duration late : {c.first, c.second}) {
            const TimePoint sent = part.host.Now();
            const std::vector<OutgoingByte> answer = part.Timed(Core(bsl5::TxBufferSize));
            ASSERT_EQ(answer.size(), BufferSize.size());
            EXPECT_EQ(answer.front().due - sent, late);
        }
    }
}

TEST(Bsl5Faults, AnErasePauseKeepsEachFamilySilent)
{
    // A flash part answers its erase after the pause; a FR5xx part gives no answer at all, and an
    // FR23xx part answers after it. Whatever is sent during the pause is lost.
    const struct {
        const char* name;
        const char* part;
        Bytes answer;  // to the mass erase, once the pause is over
    } cases[] = {
        {"F5438A", "F5438A", MessageOf(bsl5::Success)},
        {"FR5969", "FR5969", Bytes{bsl5::Ack}},
        {"FR2355", "FR2355", MessageOf(bsl5::Success)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BslFaults faults;
        faults.erasePause = milliseconds(700);
        PacketPart part(c.part, InLoader(), faults, milliseconds(5));
        const TimePoint sent = part.host.Now();
        const std::vector<OutgoingByte> answer = part.Timed(Core(bsl5::MassErase));
        Bytes values;
        for (const OutgoingByte& byte : answer)
            values.push_back(byte.value);
        EXPECT_EQ(values, c.answer);
        if (answer.size() > 1) {
            EXPECT_EQ(answer.back().due - sent, milliseconds(700));
        }
        part.host.Wait(milliseconds(650) - (part.host.Now() - sent));
        EXPECT_EQ(part.Unlock(), Nothing) << "still erasing";
        part.host.Wait(milliseconds(100));
        EXPECT_EQ(part.Unlock(), MessageOf(bsl5::Success));
    }
}

}  // namespace
}  // namespace vantor::sim
