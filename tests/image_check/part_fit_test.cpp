// An image against a part's memory map: every range the part lacks is named, and for writing
// those in the boot ROM and a locked segment A too; what the part has passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bootload/part_memory.h"
#include "image_check/part_fit.h"

namespace {

using vantor::imagecheck::MemoryImage;
using vantor::imagecheck::PartUse;

struct Bytes {
    uint32_t address;
    uint32_t count;
};

struct Fit {
    const char* name;
    const char* part;
    std::vector<Bytes> image;
    PartUse use;
    std::string refusal;  // empty: the image fits
    // What the part holds in segment A, read from it; empty: not read.
    std::vector<uint8_t> segmentA = {};
};

void PrintTo(const Fit& row, std::ostream* out)
{
    *out << row.name;
}

MemoryImage Image(const std::vector<Bytes>& runs)
{
    MemoryImage image;
    for (const Bytes& run : runs)
        for (uint64_t a = run.address; a < uint64_t{run.address} + run.count; ++a)
            image.Set(static_cast<uint32_t>(a), 0x3C, 1);
    return image;
}

class PartFit : public ::testing::TestWithParam<Fit> {};

TEST_P(PartFit, NamesEachRangeThePartCannotTake)
{
    const Fit& row = GetParam();
    const vantor::PartMemory* part = vantor::FindPartMemory(row.part);
    ASSERT_NE(part, nullptr);
    const auto* segmentA = row.segmentA.empty() ? nullptr : &row.segmentA;
    EXPECT_EQ(vantor::imagecheck::PartRefusal(Image(row.image), *part, part->name, row.use, segmentA), row.refusal);
}

const std::string Locked2274 = " in information segment A, which the F2274 keeps locked (its calibration data): "
                               "they differ from what it holds there, and the loader cannot change them";
// Segment A as a part holds it: the image's test byte 3C at 10C2 and 10C3, calibration elsewhere.
std::vector<uint8_t> SegmentA()
{
    std::vector<uint8_t> bytes(64, 0x5A);
    bytes[2] = bytes[3] = 0x3C;
    return bytes;
}
const std::string BootRom = " in the boot ROM (0C00-0FFF), which holds the bootstrap loader and takes no writes";

INSTANTIATE_TEST_SUITE_P(
    Images, PartFit,
    ::testing::Values(
        Fit{"AllOfTheF149", "F149", {{0x0000, 0x0A00}, {0x1000, 0xF000}}, PartUse::Write, ""},
        // 32 KB from 8000: fits the 60 KB part as well.
        Fit{"F2274ImageOnF149", "F149", {{0x8000, 0x100}, {0xFFFE, 2}}, PartUse::Write, ""},
        Fit{"F149ImageOnF2274",
            "F2274",
            {{0x1100, 0x100}, {0xFFFE, 2}},
            PartUse::Write,
            "the image has bytes at 1100-11FF where the F2274 has no memory"},
        Fit{"AboveFFFFOnF149",
            "F149",
            {{0xFF00, 0x200}},
            PartUse::Write,
            "the image has bytes at 10000-100FF where the F149 has no memory"},
        Fit{"AboveFFFFOnF2619", "F2619", {{0xFF00, 0x200}, {0x1FFFE, 2}}, PartUse::Write, ""},
        Fit{"PastTheF2619",
            "F2619",
            {{0x1FFFE, 4}},
            PartUse::Write,
            "the image has bytes at 20000-20001 where the F2619 has no memory"},
        Fit{"LastAddressThereIs",
            "F149",
            {{0xFFFFFFFF, 1}},
            PartUse::Compare,
            "the image has bytes at FFFFFFFF where the F149 has no memory"},
        Fit{"BetweenRamAndBootRom",
            "F413",
            {{0x02F0, 0x20}, {0x0BFF, 1}},
            PartUse::Compare,
            "the image has bytes at 0300-030F, 0BFF where the F413 has no memory"},
        Fit{"BelowMainFlash",
            "F413",
            {{0x1100, 2}, {0xDFFE, 4}},
            PartUse::Write,
            "the image has bytes at 1100-1101, DFFE-DFFF where the F413 has no memory"},
        // RAM from 1100, its first 2 KB seen at 0200 as well; nothing between them and the boot ROM.
        Fit{"MirroredRam", "F2619", {{0x0200, 0x800}, {0x1100, 0x1000}}, PartUse::Compare, ""},
        Fit{"PastTheMirror",
            "F2619",
            {{0x09FE, 4}},
            PartUse::Compare,
            "the image has bytes at 0A00-0A01 where the F2619 has no memory"},
        Fit{"BootRomWritten", "F149", {{0x0FFE, 4}}, PartUse::Write, "the image has bytes at 0FFE-0FFF" + BootRom},
        // A read-back image holds the boot ROM as the part has it.
        Fit{"BootRomCompared", "F149", {{0x0C00, 0x400}}, PartUse::Compare, ""},
        Fit{"LockedSegmentChanged",
            "F2274",
            {{0x10BE, 6}},
            PartUse::Write,
            "the image has bytes at 10C0-10C1" + Locked2274,
            SegmentA()},
        // Written back as the part holds it (a copy of its information memory): nothing changes.
        Fit{"LockedSegmentAsItIs", "F2274", {{0x10C2, 2}}, PartUse::Write, "", SegmentA()},
        // Not read yet (before the port): not judged.
        Fit{"LockedSegmentNotRead", "F2274", {{0x10C0, 0x40}}, PartUse::Write, ""},
        Fit{"LockedSegmentCompared", "F2274", {{0x1000, 0x100}}, PartUse::Compare, "", SegmentA()},
        Fit{"SegmentANotLockedOnF149", "F149", {{0x10C0, 0x40}}, PartUse::Write, "", SegmentA()},
        Fit{"EveryKindAtOnce",
            "F2274",
            {{0x05FE, 0x603}, {0x10FF, 2}},
            PartUse::Write,
            "the image has bytes at 0600-0BFF, 1100 where the F2274 has no memory; bytes at 0C00" + BootRom +
                "; bytes at 10FF" + Locked2274,
            SegmentA()}),
    [](const auto& row) { return std::string(row.param.name); });

// After identification the map is the group's, named by it.
TEST(PartFitOfGroup, PassesWhatAnyPartOfTheGroupHasAndNamesTheGroup)
{
    const auto group = vantor::GroupMemory(0xF149);
    ASSERT_TRUE(group.has_value());
    // The F135's 16 KB from C000 cannot be told from the F149's 60 KB: 1100 is good for the group.
    EXPECT_EQ(
        vantor::imagecheck::PartRefusal(Image({{0x1100, 2}, {0x0200, 0x800}}), *group, group->name, PartUse::Write),
        "");
    EXPECT_EQ(vantor::imagecheck::PartRefusal(Image({{0x0A00, 2}}), *group, group->name, PartUse::Write),
              "the image has bytes at 0A00-0A01 where the F13x/F14x has no memory");
}

}  // namespace
