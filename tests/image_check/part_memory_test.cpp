// The table of the parts' memory maps: each row holds together as a map, agrees with the sizes
// TI's data sheets give, with the simulator's own model of the parts it offers, and with the
// chip ID groups that identification falls back on.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bootload/part_memory.h"
#include "vantor_sim/msp430_profile.h"

namespace {

using vantor::AddressSpan;
using vantor::PartMemory;

bool Within(AddressSpan inner, AddressSpan outer)
{
    return inner.Empty() || (!outer.Empty() && inner.first >= outer.first && inner.last <= outer.last);
}

bool Overlap(AddressSpan a, AddressSpan b)
{
    return !a.Empty() && !b.Empty() && a.first <= b.last && b.first <= a.last;
}

std::vector<const PartMemory*> Rows()
{
    std::vector<const PartMemory*> rows;
    for (const PartMemory& part : vantor::PartMemories())
        rows.push_back(&part);
    return rows;
}

class EveryPart : public ::testing::TestWithParam<const PartMemory*> {};

TEST_P(EveryPart, IsAMapOfDisjointAreas)
{
    const PartMemory& part = *GetParam();
    EXPECT_FALSE(part.ram.Empty());
    // RAM below the boot ROM from 0200, or from 1100 with its first 2 KB seen again at 0200.
    if (part.ram.first == 0x0200) {
        EXPECT_LT(part.ram.last, vantor::BootRomSpan.first);
        EXPECT_TRUE(part.ramMirror.Empty());
    } else {
        EXPECT_EQ(part.ram.first, 0x1100u);
        EXPECT_EQ(part.ramMirror.first, 0x0200u);
        EXPECT_EQ(part.ramMirror.last, 0x09FFu);
    }
    // The interrupt vectors, and so the password, are at the top of the 64 KiB every part has.
    EXPECT_TRUE(Within({0xFFE0, 0xFFFF}, part.main));
    EXPECT_EQ(part.main.first % 0x100, 0u);
    for (const AddressSpan other :
         {part.ram, part.ramMirror, vantor::BootRomSpan, vantor::InfoSpan, vantor::PeripheralSpan})
        EXPECT_FALSE(Overlap(part.main, other)) << std::hex << other.first;
    EXPECT_FALSE(Overlap(part.ram, vantor::InfoSpan));
    EXPECT_EQ(part.mainSegment, 512u);
    // 64-byte segments D to A on the 2xx flash controller, A locked; two of 128 on the 1xx and 4xx.
    EXPECT_EQ(part.infoSegment, part.infoALocked || std::string(part.name).starts_with("FG46") ? 64u : 128u);
    EXPECT_EQ(part.infoALocked, std::string(part.name).starts_with("F2"));
    EXPECT_FALSE(vantor::ChipIdGroupName(part.chipId).empty());
    if (part.otherChipId != 0) {
        EXPECT_FALSE(vantor::ChipIdGroupName(part.otherChipId).empty());
    }
}

TEST_P(EveryPart, IsFoundByItsNameAsUsersWriteIt)
{
    const PartMemory& part = *GetParam();
    std::string lower = part.name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(vantor::FindPartMemory(part.name), &part);
    EXPECT_EQ(vantor::FindPartMemory(lower), &part);
    EXPECT_EQ(vantor::FindPartMemory(std::string("MSP430") + part.name), &part);
    EXPECT_EQ(vantor::FindPartMemory(std::string("msp430") + lower), &part);
}

// Whatever identification can tell, the map it falls back on holds every part that reports it.
TEST_P(EveryPart, LiesWithinTheMapOfItsChipIdGroup)
{
    const PartMemory& part = *GetParam();
    for (const uint16_t id : {part.chipId, part.otherChipId}) {
        if (id == 0)
            continue;
        const auto group = vantor::GroupMemory(id);
        ASSERT_TRUE(group.has_value());
        EXPECT_EQ(group->name, vantor::ChipIdGroupName(id));
        EXPECT_TRUE(Within(part.main, group->main));
        EXPECT_TRUE(Within(part.ram, group->ram) || Within(part.ram, group->ramMirror));
        EXPECT_TRUE(Within(part.ramMirror, group->ramMirror));
        EXPECT_TRUE(!group->infoALocked || part.infoALocked);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryPart, ::testing::ValuesIn(Rows()),
                         [](const auto& row) { return std::string(row.param->name); });

TEST(PartTable, NamesEachPartOnce)
{
    std::set<std::string> names;
    for (const PartMemory& part : vantor::PartMemories())
        EXPECT_TRUE(names.insert(part.name).second) << part.name;
}

// The data sheets' "Device Comparison" figures, an oracle apart from the addresses: TI rounds
// main flash to whole KB (the F149's 1100-FFFF is 59.75 KB, sold as 60 KB).
struct Sold {
    const char* part;
    unsigned flashKb;
    unsigned ramBytes;
};

void PrintTo(const Sold& row, std::ostream* out)
{
    *out << row.part;
}

class SoldSizes : public ::testing::TestWithParam<Sold> {};

TEST_P(SoldSizes, MatchTheDataSheet)
{
    const Sold& sold = GetParam();
    const PartMemory* part = vantor::FindPartMemory(sold.part);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::lround(part->main.Size() / 1024.0), sold.flashKb);
    EXPECT_EQ(part->ram.Size(), sold.ramBytes);
}

INSTANTIATE_TEST_SUITE_P(DataSheets, SoldSizes,
                         ::testing::Values(Sold{"F1101", 1, 128}, Sold{"F1232", 8, 256}, Sold{"F133", 8, 256},
                                           Sold{"F135", 16, 512}, Sold{"F147", 32, 1024}, Sold{"F148", 48, 2048},
                                           Sold{"F149", 60, 2048}, Sold{"F156", 24, 1024}, Sold{"F169", 60, 2048},
                                           Sold{"F1610", 32, 5120}, Sold{"F1611", 48, 10240}, Sold{"F1612", 55, 5120},
                                           Sold{"F2131", 8, 256}, Sold{"F2132", 8, 512}, Sold{"F2274", 32, 1024},
                                           Sold{"F2252", 16, 512}, Sold{"F2370", 32, 2048}, Sold{"F247", 32, 4096},
                                           Sold{"F2410", 56, 4096}, Sold{"F249", 60, 2048}, Sold{"F2416", 92, 4096},
                                           Sold{"F2617", 92, 8192}, Sold{"F2618", 116, 8192}, Sold{"F2619", 120, 4096},
                                           Sold{"F412", 4, 256}, Sold{"F413", 8, 256}, Sold{"F417", 32, 1024},
                                           Sold{"F427", 32, 1024}, Sold{"F436", 24, 1024}, Sold{"F449", 60, 2048},
                                           Sold{"FG439", 60, 2048}, Sold{"FG4616", 92, 4096}, Sold{"FG4618", 116, 8192},
                                           Sold{"FG4619", 120, 4096}),
                         [](const auto& row) { return std::string(row.param.part); });

// The simulator models its parts from the target's side; the two tables must tell the same map.
TEST(PartTable, AgreesWithEverySimulatedPart)
{
    for (const vantor::sim::Msp430Profile& profile : vantor::sim::Msp430Profiles()) {
        SCOPED_TRACE(profile.name);
        const std::string name = profile.name.substr(0, profile.name.find('-'));  // F149-1.10 is an F149
        const PartMemory* part = vantor::FindPartMemory(name);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->chipId, profile.typeBytes[0] << 8 | profile.typeBytes[1]);
        EXPECT_EQ(part->infoALocked, profile.lockedSegment == vantor::InfoSegmentASpan.first);
        for (const vantor::sim::MemoryRegion& region : profile.regions) {
            const AddressSpan span{region.first, region.last};
            switch (region.kind) {
            case vantor::sim::MemoryKind::Ram: {
                // The MSP430X parts show part of their RAM a second time at 0200.
                const AddressSpan& ram = region.mirrorOf.has_value() ? part->ramMirror : part->ram;
                EXPECT_TRUE(span.first == ram.first && span.last == ram.last);
                break;
            }
            case vantor::sim::MemoryKind::InfoFlash:
                EXPECT_TRUE(span.first == vantor::InfoSpan.first && span.last == vantor::InfoSpan.last);
                EXPECT_EQ(region.segmentSize, part->infoSegment);
                break;
            case vantor::sim::MemoryKind::MainFlash:
                EXPECT_EQ(span.first, part->main.first);
                EXPECT_EQ(span.last, part->main.last);
                EXPECT_EQ(region.segmentSize, part->mainSegment);
                break;
            case vantor::sim::MemoryKind::BootRom:
                EXPECT_TRUE(span.first == vantor::BootRomSpan.first && span.last == vantor::BootRomSpan.last);
                break;
            case vantor::sim::MemoryKind::Peripherals:
                EXPECT_TRUE(span.first == vantor::PeripheralSpan.first && span.last == vantor::PeripheralSpan.last);
                break;
            case vantor::sim::MemoryKind::Absent: break;
            }
        }
    }
}

struct Group {
    const char* name;
    uint16_t chipId;
    const char* groupName;
    AddressSpan ram;
    AddressSpan ramMirror;
    AddressSpan main;
    bool infoALocked;
};

void PrintTo(const Group& row, std::ostream* out)
{
    *out << row.name;
}

class ChipIdGroups : public ::testing::TestWithParam<Group> {};

// After identification only the chip ID is known: the largest map of the parts that report it.
TEST_P(ChipIdGroups, HaveTheLargestMapOfTheirParts)
{
    const Group& row = GetParam();
    const auto group = vantor::GroupMemory(row.chipId);
    ASSERT_TRUE(group.has_value());
    EXPECT_STREQ(group->name, row.groupName);
    EXPECT_EQ(group->ram.first, row.ram.first);
    EXPECT_EQ(group->ram.last, row.ram.last);
    EXPECT_EQ(group->ramMirror.first, row.ramMirror.first);
    EXPECT_EQ(group->ramMirror.last, row.ramMirror.last);
    EXPECT_EQ(group->main.first, row.main.first);
    EXPECT_EQ(group->main.last, row.main.last);
    EXPECT_EQ(group->infoALocked, row.infoALocked);
}

constexpr AddressSpan NoSpan{};

INSTANTIATE_TEST_SUITE_P(
    Table, ChipIdGroups,
    ::testing::Values(
        Group{"F13xF14x", 0xF149, "F13x/F14x", {0x0200, 0x09FF}, NoSpan, {0x1100, 0xFFFF}, false},
        Group{"F22x", 0xF227, "F22x2/F22x4", {0x0200, 0x05FF}, NoSpan, {0x8000, 0xFFFF}, true},
        // RAM from 0200 on some, from 1100 on others.
        Group{"F24x", 0xF249, "F23x/F24x/F24x1/F2410", {0x1100, 0x20FF}, {0x0200, 0x09FF}, {0x1100, 0xFFFF}, true},
        Group{"F261x", 0xF26F, "F241x/F261x", {0x1100, 0x30FF}, {0x0200, 0x09FF}, {0x2100, 0x1FFFF}, true},
        Group{"F161x", 0xF16C, "F161x", {0x1100, 0x38FF}, {0x0200, 0x09FF}, {0x2500, 0xFFFF}, false},
        // The F43x report F449 in 100 pins: they are among its parts.
        Group{"F44x", 0xF449, "F43x/F44x", {0x0200, 0x09FF}, NoSpan, {0x1100, 0xFFFF}, false},
        Group{"F43xIn80Pins", 0xF437, "F43x (80 pins)", {0x0200, 0x05FF}, NoSpan, {0x8000, 0xFFFF}, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PartTable, KnowsNoMapForAnUnknownChipId)
{
    EXPECT_FALSE(vantor::GroupMemory(0x5438).has_value());
    EXPECT_TRUE(vantor::ChipIdGroupName(0x5438).empty());
}

TEST(PartTable, ReadsTheChipIdFromTheProcessorType)
{
    EXPECT_EQ(vantor::ChipIdOfProcessorType("F149"), 0xF149);
    EXPECT_EQ(vantor::ChipIdOfProcessorType("F2274"), 0xF227);  // the third byte's digit is not the ID's
    EXPECT_EQ(vantor::ChipIdOfProcessorType("f26f"), 0xF26F);
    EXPECT_EQ(vantor::ChipIdOfProcessorType("1232"), 0x1232);
    EXPECT_FALSE(vantor::ChipIdOfProcessorType("").has_value());
    EXPECT_FALSE(vantor::ChipIdOfProcessorType("F14").has_value());
    EXPECT_FALSE(vantor::ChipIdOfProcessorType("unknown").has_value());
}

TEST(PartTable, SuggestsNamesCloseToAnUnknownOne)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(vantor::ClosePartNames("F14"), (Names{"F147", "F148", "F149"}));
    EXPECT_EQ(vantor::ClosePartNames("msp430f1499"), (Names{"F149"}));
    EXPECT_EQ(vantor::ClosePartNames("F2275"), (Names{"F2272", "F2274"}));
    EXPECT_TRUE(vantor::ClosePartNames("ATmega328").empty());
}

}  // namespace
