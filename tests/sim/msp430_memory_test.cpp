#include "vantor_sim/msp430_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantor::sim {
namespace {

using Bytes = std::vector<uint8_t>;

const Msp430Profile& Profile(std::string_view name)
{
    const Msp430Profile* profile = FindMsp430Profile(name);
    EXPECT_NE(profile, nullptr) << name;
    return profile ? *profile : DefaultMsp430Profile();
}

bool AllAre(const Bytes& bytes, uint8_t value)
{
    return std::all_of(bytes.begin(), bytes.end(), [&](uint8_t b) { return b == value; });
}

TEST(Msp430Memory, LeavesTheFactoryWithItsProcessorInformationAndErasedFlash)
{
    for (const Msp430Profile& profile : Msp430Profiles()) {
        SCOPED_TRACE(profile.name);
        const Msp430Memory memory(profile);
        const Bytes info = memory.Dump(0x0FF0, 16);
        EXPECT_EQ(Bytes(info.begin(), info.begin() + 3), Bytes(profile.typeBytes.begin(), profile.typeBytes.end()));
        EXPECT_EQ(info[10], profile.versionMajor);
        EXPECT_EQ(info[11], profile.versionMinor);
        EXPECT_EQ(profile.needsPatch, profile.NeedsPatchByVersion());
        EXPECT_TRUE(AllAre(memory.Dump(0xFFE0, 32), 0xFF));
        EXPECT_TRUE(AllAre(memory.Dump(0x1000, 0x40), 0xFF));
    }
}

TEST(Msp430Memory, KindsFollowTheProfilesMap)
{
    const struct {
        std::string_view profile;
        uint16_t address;
        MemoryKind kind;
    } cases[] = {
        {"F149", 0x0000, MemoryKind::Peripherals}, {"F149", 0x0200, MemoryKind::Ram},
        {"F149", 0x09FF, MemoryKind::Ram},         {"F149", 0x0A00, MemoryKind::Absent},
        {"F149", 0x0C00, MemoryKind::BootRom},     {"F149", 0x0FFF, MemoryKind::BootRom},
        {"F149", 0x10FF, MemoryKind::InfoFlash},   {"F149", 0x1100, MemoryKind::MainFlash},
        {"F413", 0x0300, MemoryKind::Absent},      {"F413", 0xDFFF, MemoryKind::Absent},
        {"F413", 0xE000, MemoryKind::MainFlash},   {"F2274", 0x0600, MemoryKind::Absent},
        {"F2274", 0x7FFF, MemoryKind::Absent},     {"F2274", 0x8000, MemoryKind::MainFlash},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Msp430Memory(Profile(c.profile)).KindAt(c.address), c.kind) << c.profile << " " << c.address;
}

TEST(Msp430Memory, FlashOnlyClearsBitsUntilErased)
{
    Msp430Memory memory(DefaultMsp430Profile());
    EXPECT_TRUE(memory.Write(0x1100, 0xF0));
    EXPECT_FALSE(memory.Write(0x1100, 0x0F));  // stores F0 AND 0F
    EXPECT_EQ(memory.Read(0x1100), 0x00);
    EXPECT_TRUE(memory.Write(0x1100, 0x00));
    EXPECT_TRUE(memory.EraseSegment(0x1100));
    EXPECT_TRUE(memory.Write(0x1100, 0x5A));
    EXPECT_EQ(memory.Read(0x1100), 0x5A);
}

TEST(Msp430Memory, RamStoresRomAndAbsentMemoryKeepNothing)
{
    Msp430Memory memory(DefaultMsp430Profile());
    EXPECT_TRUE(memory.Write(0x0200, 0x00));
    EXPECT_TRUE(memory.Write(0x0200, 0xFF));
    EXPECT_EQ(memory.Read(0x0200), 0xFF);

    const uint8_t rom = memory.Read(0x0C22);
    EXPECT_FALSE(memory.Write(0x0C22, static_cast<uint8_t>(~rom)));
    EXPECT_EQ(memory.Read(0x0C22), rom);
    // Vacant memory reads as 0x3FFF words and stays that way.
    EXPECT_FALSE(memory.Write(0x0A00, 0x12));
    EXPECT_EQ(memory.Dump(0x0A00, 4), (Bytes{0xFF, 0x3F, 0xFF, 0x3F}));
}

TEST(Msp430Memory, SegmentEraseTakesTheAlignedSegmentClippedToItsRegion)
{
    const struct {
        std::string_view profile;
        uint16_t address;
        uint16_t first;
        uint16_t last;
    } cases[] = {
        {"F149", 0x1234, 0x1200, 0x13FF},   // main: 512 bytes
        {"F149", 0x1100, 0x1100, 0x11FF},   // the first main segment is cut short by information flash
        {"F149", 0xFFFF, 0xFE00, 0xFFFF},   // the vectors' segment
        {"F149", 0x1080, 0x1080, 0x10FF},   // information: 128 bytes
        {"F2274", 0x1040, 0x1040, 0x107F},  // 2xx information: 64 bytes
        {"F413", 0xE1FF, 0xE000, 0xE1FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.address));
        Msp430Memory memory(Profile(c.profile));
        const Bytes zeros(0x10000, 0x00);
        memory.Load(0x1000, std::span(zeros).subspan(0, 0x10000 - 0x1000));
        EXPECT_TRUE(memory.EraseSegment(c.address));
        EXPECT_TRUE(AllAre(memory.Dump(c.first, c.last - c.first + 1u), 0xFF));
        // Its neighbours in flash keep their zeros.
        const auto before = static_cast<uint16_t>(c.first - 1);
        const auto after = static_cast<uint16_t>(c.last + 1);
        if (memory.IsFlash(before)) {
            EXPECT_EQ(memory.Read(before), 0x00);
        }
        if (c.last != 0xFFFF && memory.IsFlash(after)) {
            EXPECT_EQ(memory.Read(after), 0x00);
        }
    }
}

TEST(Msp430Memory, LockedSegmentIsNeitherWrittenNorErased)
{
    Msp430Memory memory(Profile("F2274"));
    const Bytes calibration = memory.Dump(0x10C0, 64);
    ASSERT_FALSE(AllAre(calibration, 0xFF));
    EXPECT_FALSE(memory.EraseSegment(0x10C0));
    EXPECT_FALSE(memory.Write(0x10C1, 0x00));
    memory.EraseAll(MemoryKind::InfoFlash);
    EXPECT_EQ(memory.Dump(0x10C0, 64), calibration);
}

TEST(Msp430Memory, EraseAllTakesOneKindOfFlash)
{
    Msp430Memory memory(DefaultMsp430Profile());
    memory.Write(0x1000, 0x11);
    memory.Write(0x8000, 0x22);
    memory.EraseAll(MemoryKind::MainFlash);
    EXPECT_EQ(memory.Read(0x8000), 0xFF);
    EXPECT_EQ(memory.Read(0x1000), 0x11);
    memory.EraseAll(MemoryKind::InfoFlash);
    EXPECT_EQ(memory.Read(0x1000), 0xFF);
}

TEST(Msp430Memory, PowerLossTakesRamButNotFlash)
{
    Msp430Memory memory(DefaultMsp430Profile());
    const Bytes written(64, 0x00);
    memory.Load(0x0220, written);
    memory.Write(0x1100, 0x00);
    memory.PowerLoss();
    EXPECT_NE(memory.Dump(0x0220, 64), written);
    EXPECT_EQ(memory.Read(0x1100), 0x00);
}

TEST(Msp430Memory, FactoryLoadReachesRomButNotAbsentMemory)
{
    Msp430Memory memory(DefaultMsp430Profile());
    EXPECT_TRUE(memory.Load(0x0FF0, Bytes{0xF1, 0x49, 0xA0}));
    EXPECT_EQ(memory.Read(0x0FF2), 0xA0);
    EXPECT_FALSE(memory.Load(0x09FE, Bytes{1, 2, 3, 4}));
    EXPECT_EQ(memory.Dump(0x09FE, 4), (Bytes{1, 2, 0xFF, 0x3F}));
}

// The F2619 and FG4619: flash through 0x1FFFF, RAM at 0x1100-0x20FF, nothing past 0x1FFFF.
TEST(Msp430Memory, MapsOfThePartsBeyond64K)
{
    const struct {
        std::string_view profile;
        uint32_t address;
        MemoryKind kind;
    } cases[] = {
        {"F2619", 0x0200, MemoryKind::Ram},         {"F2619", 0x09FF, MemoryKind::Ram},
        {"F2619", 0x0A00, MemoryKind::Absent},      {"F2619", 0x0BFF, MemoryKind::Absent},
        {"F2619", 0x10FF, MemoryKind::InfoFlash},   {"F2619", 0x1100, MemoryKind::Ram},
        {"F2619", 0x20FF, MemoryKind::Ram},         {"F2619", 0x2100, MemoryKind::MainFlash},
        {"F2619", 0xFFFF, MemoryKind::MainFlash},   {"F2619", 0x10000, MemoryKind::MainFlash},
        {"F2619", 0x1FFFF, MemoryKind::MainFlash},  {"F2619", 0x20000, MemoryKind::Absent},
        {"FG4619", 0x1FFFF, MemoryKind::MainFlash}, {"FG4619", 0x20000, MemoryKind::Absent},
        {"F149", 0x10000, MemoryKind::Absent},
    };
    for (const auto& c : cases) {
        const Msp430Memory memory(Profile(c.profile));
        EXPECT_EQ(memory.KindAt(c.address), c.kind) << c.profile << " " << std::hex << c.address;
        EXPECT_EQ(memory.KindAt(c.address), Profile(c.profile).KindAt(c.address)) << "the profile's own look-up";
    }
    for (const Msp430Profile& profile : Msp430Profiles())
        EXPECT_EQ(Msp430Memory(profile).End(), profile.memoryOffset ? 0x20000u : 0x10000u) << profile.name;
}

TEST(Msp430Memory, SegmentsAbove64KAndTheInformationSegmentsOfTheNewParts)
{
    const struct {
        std::string_view profile;
        uint32_t address;
        uint32_t first;
        uint32_t last;
    } cases[] = {
        {"F2619", 0x2100, 0x2100, 0x21FF},     // cut short by the RAM below
        {"F2619", 0xFFFF, 0xFE00, 0xFFFF},     // the vectors' segment stops at the page end
        {"F2619", 0x10000, 0x10000, 0x101FF},  // the first segment above it
        {"F2619", 0x1FFFE, 0x1FE00, 0x1FFFF}, {"F2619", 0x1040, 0x1040, 0x107F},  // four 64-byte information segments
        {"FG4619", 0x1040, 0x1000, 0x107F},                                       // two of 128 bytes
        {"FG4619", 0x10C0, 0x1080, 0x10FF},                                       // segment A, not locked on a 4xx
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.address));
        Msp430Memory memory(Profile(c.profile));
        memory.Load(0x1000, Bytes(0x100, 0x00));
        memory.Load(0x2100, Bytes(0x20000 - 0x2100, 0x00));
        EXPECT_TRUE(memory.EraseSegment(c.address));
        EXPECT_TRUE(AllAre(memory.Dump(c.first, c.last - c.first + 1), 0xFF));
        if (memory.IsFlash(c.first - 1)) {
            EXPECT_EQ(memory.Read(c.first - 1), 0x00);
        }
        if (memory.IsFlash(c.last + 1)) {
            EXPECT_EQ(memory.Read(c.last + 1), 0x00);
        }
    }
}

// 0x0200-0x09FF is no RAM of its own there: it shows 0x1100-0x18FF, written from either side, and
// comes up with the same junk after a power loss.
TEST(Msp430Memory, RamMirrorIsOneRamAtTwoAddresses)
{
    for (const std::string_view name : {"F2619", "FG4619"}) {
        SCOPED_TRACE(std::string(name));
        Msp430Memory memory(Profile(name));
        EXPECT_EQ(memory.Dump(0x0200, 0x800), memory.Dump(0x1100, 0x800));
        EXPECT_TRUE(memory.Write(0x0200, 0x5A));
        EXPECT_EQ(memory.Read(0x1100), 0x5A);
        EXPECT_TRUE(memory.Write(0x18FF, 0xA5));
        EXPECT_EQ(memory.Read(0x09FF), 0xA5);
        EXPECT_TRUE(memory.Load(0x0300, Bytes{1, 2, 3}));
        EXPECT_EQ(memory.Dump(0x1200, 3), (Bytes{1, 2, 3}));
        const Bytes beyond = memory.Dump(0x1900, 16);
        memory.Load(0x0A00, Bytes(16, 0x00));
        EXPECT_EQ(memory.Dump(0x1900, 16), beyond) << "0x1900 up has no mirror";
        memory.PowerLoss();
        EXPECT_EQ(memory.Dump(0x0200, 0x800), memory.Dump(0x1100, 0x800));
        EXPECT_NE(memory.Read(0x1100), 0x5A);
    }
}

TEST(Msp430Memory, FactoryLoadPastTheLastAddressIsDropped)
{
    Msp430Memory memory(Profile("F2619"));
    EXPECT_FALSE(memory.Load(0x1FFFE, Bytes{1, 2, 3, 4}));
    EXPECT_EQ(memory.Dump(0x1FFFE, 4), (Bytes{1, 2, 0xFF, 0x3F}));
    EXPECT_EQ(memory.Read(0x0000), Msp430Memory(Profile("F2619")).Read(0x0000)) << "no wrap to 0";
}

}  // namespace
}  // namespace vantor::sim
