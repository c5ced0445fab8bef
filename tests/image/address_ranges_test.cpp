#include "image/address_ranges.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vantor::AddressRanges;
using Range = AddressRanges::Range;

struct AddCase {
    const char* name;
    std::vector<Range> added;  // each as first and end
    std::vector<Range> expected;
};

class AddressRangesAdd : public testing::TestWithParam<AddCase> {};

TEST_P(AddressRangesAdd, KeepsDisjointSortedStretches)
{
    AddressRanges set;
    for (const Range& range : GetParam().added)
        set.Add(range.first, range.end - range.first);
    EXPECT_EQ(set.Ranges(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressRangesAdd,
    testing::Values(
        AddCase{"Empty", {{0x100, 0x100}}, {}},
        AddCase{"Apart", {{0x300, 0x310}, {0x100, 0x110}}, {{0x100, 0x110}, {0x300, 0x310}}},
        AddCase{"TouchingBelowAndAbove", {{0x100, 0x110}, {0x120, 0x130}, {0x110, 0x120}}, {{0x100, 0x130}}},
        AddCase{"SpanningSeveral", {{0x100, 0x110}, {0x200, 0x210}, {0x300, 0x310}, {0x0F0, 0x305}}, {{0x0F0, 0x310}}},
        AddCase{"InsideAnother", {{0x100, 0x200}, {0x150, 0x160}}, {{0x100, 0x200}}},
        AddCase{"PastSixteenBits", {{0xFFF0, 0x10010}, {0x10010, 0x10020}}, {{0xFFF0, 0x10020}}},
        AddCase{"UpToTheTopOfTheSpace", {{0xFFFFFFF0, 0x100000000}}, {{0xFFFFFFF0, 0x100000000}}}),
    [](const testing::TestParamInfo<AddCase>& row) { return row.param.name; });

TEST(AddressRanges, AnswersWhetherAddressesAreHeld)
{
    AddressRanges set;
    set.Add(0xE000, 0x10);
    set.Add(0x1FFF0, 0x20);
    EXPECT_FALSE(set.Contains(0xDFFF));
    EXPECT_TRUE(set.Contains(0xE000));
    EXPECT_TRUE(set.Contains(0xE00F));
    EXPECT_FALSE(set.Contains(0xE010));
    EXPECT_TRUE(set.Contains(0x20000));
    EXPECT_TRUE(set.Overlaps(0xDFF0, 0x11));
    EXPECT_FALSE(set.Overlaps(0xDFF0, 0x10));
    EXPECT_FALSE(set.Overlaps(0xE010, 0x1000));
    EXPECT_FALSE(set.Overlaps(0xE000, 0));
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(0xE000));
}

}  // namespace
