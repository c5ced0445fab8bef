// The packet loader started on the lines of a part wired straight to the host, through every cable
// the options describe: TI's entry sequence for these parts (SLAU319 section 1.3.1.1 and SLAU550
// section 3.3 give the same figure: TEST rises twice while RST/NMI is low, RST/NMI rises while
// TEST is high, then TEST falls) starts the loader afresh; anything else runs the program.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "sim/bsl5_host.h"
#include "sim/pin_steps.h"

namespace vantor::sim {
namespace {

using namespace testing_support;

// The cables of the options. (TCK entry is for the older parts without a TEST pin; vantor-sim
// refuses it for these.)
const std::vector<NamedWiring>& Wirings = TestPinCables;

DirectOptions On(const LineWiring& wiring)
{
    DirectOptions options;
    options.wiring = wiring;
    return options;
}

struct PinSequence {
    const char* name;
    const char* steps;
    bool loader;
};

const PinSequence Sequences[] = {
    {"TisEntrySequence", "R- T+ T- T+ R+ T-", true},       {"TestStillHighAfterReset", "R- T+ T- T+ R+", true},
    {"ThreeTestRises", "R- T+ T- T+ T- T+ R+ T-", true},   {"OneTestRise", "R- T+ R+ T-", false},
    {"TestLowWhenResetRises", "R- T+ T- T+ T- R+", false}, {"PlainReset", "R- R+", false},
    {"RisesBeforeTheReset", "T+ T- T+ R- R+ T-", false},
};

class Bsl5Entry : public ::testing::TestWithParam<std::tuple<PinSequence, NamedWiring>> {};

TEST_P(Bsl5Entry, StartsTheLoaderOnlyOnTisPattern)
{
    const auto& [sequence, wiring] = GetParam();
    PacketPart part("FR2355", On(wiring.wiring));
    EXPECT_EQ(part.target->State(), Bsl5State::Program) << "powered up running its program";
    EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), Bytes{});
    SetPins(part.device, wiring.wiring, sequence.steps, part.host.Now());
    EXPECT_EQ(part.target->State(), sequence.loader ? Bsl5State::Loader : Bsl5State::Program);
    EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), sequence.loader ? MessageOf(bsl5::Locked) : Bytes{});
}

INSTANTIATE_TEST_SUITE_P(Cables, Bsl5Entry,
                         ::testing::Combine(::testing::ValuesIn(Sequences), ::testing::ValuesIn(Wirings)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
                         });

TEST(Bsl5Entry, EveryEntryStartsTheLoaderAfresh)
{
    for (const NamedWiring& wiring : Wirings) {
        SCOPED_TRACE(wiring.name);
        PacketPart part("F5438A", On(wiring.wiring));
        SetPins(part.device, wiring.wiring, "R- T+ T- T+ R+ T-", part.host.Now());
        ASSERT_EQ(part.Unlock(), MessageOf(bsl5::Success));
        ASSERT_EQ(part.Send(Core(bsl5::ToggleInfoLock)), MessageOf(bsl5::Success));
        ASSERT_FALSE(part.target->InfoALocked());
        ASSERT_EQ(part.ToRate(0x06, 115200), Bytes{bsl5::Ack});
        // Load PC leaves the loader; the entry sequence brings it back at 9600, locked, with
        // segment A locked again.
        EXPECT_EQ(part.Send(Addressed(bsl5::LoadPc, 0x5C00)), Bytes{bsl5::Ack});
        EXPECT_EQ(part.target->State(), Bsl5State::Program);
        SetPins(part.device, wiring.wiring, "R- T+ T- T+ R+ T-", part.host.Now());
        part.HostRate(9600);
        EXPECT_EQ(part.target->UartBaud(), 9600u);
        EXPECT_TRUE(part.target->InfoALocked());
        EXPECT_EQ(part.Send(Addressed(bsl5::RxDataBlock, 0x5C00, {0x00})), MessageOf(bsl5::Locked));
        // The plain reset runs the program.
        SetPins(part.device, wiring.wiring, "R- R+", part.host.Now());
        EXPECT_EQ(part.Send(Core(bsl5::TxBufferSize)), Bytes{});
    }
}

}  // namespace
}  // namespace vantor::sim
