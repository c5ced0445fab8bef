#include "vantor_sim/identification.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vantor::sim {
namespace {

uint8_t Sum(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

TEST(IdentificationAnswer, LaysOutVersionAndSerialLittleEndianWithZeroSum)
{
    EXPECT_EQ(IdentificationAnswer({2, 3, 12345678}, IdentificationFault::None),
              (std::vector<uint8_t>{0x08, 0x78, 0x03, 0x02, 0x4E, 0x61, 0xBC, 0x00, 0x10}));
    EXPECT_EQ(IdentificationAnswer({1, 7, 0x12345678}, IdentificationFault::None),
              (std::vector<uint8_t>{0x08, 0x78, 0x07, 0x01, 0x78, 0x56, 0x34, 0x12, 0x64}));
    // A check byte of 0 must come out as 0, not 0x100 truncated from something else.
    const std::vector<uint8_t> extreme = IdentificationAnswer({255, 255, 0xFFFFFFFF}, IdentificationFault::None);
    EXPECT_EQ(Sum(extreme), 0);
}

// Each fault must fail exactly one of the host's checks: length 9, byte 0 0x08, byte 1 0x78,
// sum 0. Otherwise a host test could pass a fault for the wrong reason.
struct FaultCase {
    IdentificationFault fault;
    std::size_t length;
    uint8_t byte0;
    uint8_t byte1;
    uint8_t sum;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << FaultName(c.fault);
}

class IdentificationFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(IdentificationFaults, BreakOnlyTheirOwnCheck)
{
    const FaultCase& c = GetParam();
    const AdapterIdentity identity{4, 1, 987654321};
    const std::vector<uint8_t> good = IdentificationAnswer(identity, IdentificationFault::None);
    const std::vector<uint8_t> answer = IdentificationAnswer(identity, c.fault);
    ASSERT_EQ(answer.size(), c.length);
    if (c.length == 0)
        return;
    EXPECT_EQ(answer[0], c.byte0);
    EXPECT_EQ(answer[1], c.byte1);
    // Version and serial number are never what a fault changes.
    EXPECT_TRUE(std::equal(answer.begin() + 2, answer.begin() + 8, good.begin() + 2));
    if (c.length == IdentificationAnswerLength) {
        EXPECT_EQ(Sum(answer), c.sum);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFaults, IdentificationFaults,
                         testing::Values(FaultCase{IdentificationFault::None, 9, 0x08, 0x78, 0},
                                         FaultCase{IdentificationFault::NoAnswer, 0, 0, 0, 0},
                                         FaultCase{IdentificationFault::ShortAnswer, 8, 0x08, 0x78, 0},
                                         FaultCase{IdentificationFault::WrongFirstByte, 9, 0x09, 0x78, 0},
                                         FaultCase{IdentificationFault::WrongSecondByte, 9, 0x08, 0x58, 0},
                                         FaultCase{IdentificationFault::WrongFirstBytes, 9, 0x09, 0x58, 0},
                                         FaultCase{IdentificationFault::BadCheckByte, 9, 0x08, 0x78, 1}),
                         [](const testing::TestParamInfo<FaultCase>& row) {
                             std::string name(FaultName(row.param.fault));
                             std::erase(name, '-');
                             return name;
                         });

TEST(IdentificationFaultNames, RoundTripAndRefuseUnknown)
{
    for (const IdentificationFault fault : AllFaults())
        EXPECT_EQ(ParseFault(FaultName(fault)), fault);
    EXPECT_EQ(ParseFault("wrong-first-bytes"), IdentificationFault::WrongFirstBytes);
    EXPECT_FALSE(ParseFault("bad-check").has_value());
    EXPECT_FALSE(ParseFault("").has_value());
}

}  // namespace
}  // namespace vantor::sim
