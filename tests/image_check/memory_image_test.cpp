// The image's storage at any 32-bit address: bytes above FFFF and at the very top of the address
// space are kept with their lines and listed as runs, a run goes on across the storage's page
// edges, and the ROM loader's 16-bit reach is the parser's limit, given by its caller, not a bound
// of the storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "image_check/image_parser.h"
#include "image_check/memory_areas.h"
#include "image_check/memory_image.h"
#include "vantor.h"

namespace {

using vantor::imagecheck::MemoryImage;
using vantor::imagecheck::ParseImageText;

struct Stored {
    uint32_t address;
    uint8_t value;
    uint32_t line;
};

struct Held {
    uint32_t address;
    uint32_t length;
    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& run)
{
    return out << std::hex << run.address << "+" << run.length;
}

std::vector<Held> RunsOf(const MemoryImage& image)
{
    std::vector<Held> runs;
    for (const MemoryImage::Run& run : image.Runs())
        runs.push_back({run.address, run.length});
    return runs;
}

// Bytes a..b set one by one, line by line from firstLine, in rising or falling address order.
std::vector<Stored> Stretch(uint32_t first, uint32_t last, uint32_t firstLine, bool falling = false)
{
    std::vector<Stored> bytes;
    for (uint64_t address = first; address <= last; ++address)
        bytes.push_back({static_cast<uint32_t>(address), static_cast<uint8_t>(address * 7 + 3),
                         firstLine + static_cast<uint32_t>(address - first)});
    if (falling)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

std::vector<Stored> operator+(std::vector<Stored> a, const std::vector<Stored>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Storage {
    const char* name;
    std::vector<Stored> bytes;
    std::vector<Held> runs;
};

void PrintTo(const Storage& row, std::ostream* out)
{
    *out << row.name;
}

class SparseStorage : public ::testing::TestWithParam<Storage> {};

TEST_P(SparseStorage, KeepsEachByteWithItsLineAndListsTheRuns)
{
    MemoryImage image;
    for (const Stored& byte : GetParam().bytes)
        image.Set(byte.address, byte.value, byte.line);

    EXPECT_EQ(RunsOf(image), GetParam().runs);
    EXPECT_EQ(image.ByteCount(), GetParam().bytes.size());
    for (const Stored& byte : GetParam().bytes) {
        EXPECT_TRUE(image.Has(byte.address)) << std::hex << byte.address;
        EXPECT_EQ(image.At(byte.address), byte.value) << std::hex << byte.address;
        EXPECT_EQ(image.LineOf(byte.address), byte.line) << std::hex << byte.address;
    }
    // Just outside each run nothing is held, and what is read there is erased flash.
    for (const Held& run : GetParam().runs) {
        for (const uint64_t outside : {uint64_t{run.address} - 1, uint64_t{run.address} + run.length}) {
            if (outside > UINT32_MAX)
                continue;
            const auto address = static_cast<uint32_t>(outside);
            EXPECT_FALSE(image.Has(address)) << std::hex << address;
            EXPECT_EQ(image.At(address), 0xFF) << std::hex << address;
            EXPECT_EQ(image.LineOf(address), 0u) << std::hex << address;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, SparseStorage,
    ::testing::Values(Storage{"AboveFfff", Stretch(0x10000, 0x10003, 1), {{0x10000, 4}}},
                      Storage{"AcrossFfff", Stretch(0xFFFE, 0x10001, 1), {{0xFFFE, 4}}},
                      Storage{"TopOfTheAddressSpace", Stretch(0xFFFFFFFC, 0xFFFFFFFF, 7), {{0xFFFFFFFC, 4}}},
                      Storage{"LowestAndHighestByte",
                              Stretch(0xFFFFFFFF, 0xFFFFFFFF, 2) + Stretch(0, 0, 1),
                              {{0, 1}, {0xFFFFFFFF, 1}}},
                      // 0FFF/1000 and 1FFFF/20000 lie on the edge of every page size up to 4 KiB and 128 KiB.
                      Storage{"AcrossPageEdges",
                              Stretch(0x0FF0, 0x100F, 1) + Stretch(0x1FFFF, 0x20000, 40),
                              {{0x0FF0, 32}, {0x1FFFF, 2}}},
                      Storage{"FallingAcrossAPageEdge", Stretch(0x1FF80, 0x20080, 1, true), {{0x1FF80, 0x101}}},
                      Storage{"OneByteApart",
                              Stretch(0x1100, 0x1100, 1) + Stretch(0x1102, 0x1102, 2) + Stretch(0x1101, 0x1101, 3),
                              {{0x1100, 3}}},
                      Storage{"FarApartInAnyOrder",
                              Stretch(0x00A00000, 0x00A0000F, 9) + Stretch(0x1100, 0x1101, 1) +
                                  Stretch(0x80000000, 0x80000000, 5),
                              {{0x1100, 2}, {0x00A00000, 16}, {0x80000000, 1}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SparseStorage, ASecondValueForAnAddressTakesItsPlaceAndItsLine)
{
    MemoryImage image;
    image.Set(0x12345, 0x11, 3);
    image.Set(0x12345, 0x22, 9);
    EXPECT_EQ(image.ByteCount(), 1u);
    EXPECT_EQ(image.At(0x12345), 0x22);
    EXPECT_EQ(image.LineOf(0x12345), 9u);
}

TEST(SparseStorage, ACopyIsAnImageOfItsOwn)
{
    MemoryImage image;
    image.Set(0x1100, 0x11, 1);
    image.Set(0x23456, 0x22, 2);
    MemoryImage copy = image;
    image.Set(0x1100, 0x33, 3);
    copy.Set(0x1101, 0x44, 4);
    EXPECT_EQ(copy.At(0x1100), 0x11);
    EXPECT_EQ(copy.LineOf(0x23456), 2u);
    EXPECT_EQ(copy.ByteCount(), 3u);
    EXPECT_FALSE(image.Has(0x1101));
    copy = image;
    EXPECT_EQ(copy.At(0x1100), 0x33);
    EXPECT_FALSE(copy.Has(0x1101));
}

// The password is the 16-bit vectors FFE0-FFFF, not the same offsets in any other 64 KiB.
TEST(SparseStorage, VectorPasswordIsTheVectorsBelowFfffOnly)
{
    MemoryImage image;
    for (uint32_t address = 0x1FFE0; address <= 0x1FFFF; ++address)
        image.Set(address, 0x00, 1);
    image.Set(0xFFFE, 0x00, 2);
    image.Set(0xFFFF, 0x11, 2);
    image.Set(0x10000, 0x22, 2);
    std::array<uint8_t, 32> expected{};
    expected.fill(0xFF);
    expected[30] = 0x00;
    expected[31] = 0x11;
    EXPECT_EQ(image.VectorPassword(), expected);
}

struct Reach {
    const char* name;
    std::string text;
    int fileType;
    std::string refusal;     // at the ROM loader's limit
    std::vector<Held> runs;  // with a 20-bit limit
};

void PrintTo(const Reach& row, std::ostream* out)
{
    *out << row.name;
}

class LoaderReach : public ::testing::TestWithParam<Reach> {};

TEST_P(LoaderReach, IsTheParsersLimitNotTheStorages)
{
    const Reach& row = GetParam();
    MemoryImage rom;
    EXPECT_EQ(ParseImageText(row.text, row.fileType, false, rom).error, row.refusal);

    MemoryImage wide;
    const auto parse = ParseImageText(row.text, row.fileType, false, wide, 0x100000);
    ASSERT_TRUE(parse.ok()) << parse.error;
    EXPECT_EQ(RunsOf(wide), row.runs);
    const Held& last = row.runs.back();
    EXPECT_EQ(wide.LineOf(last.address + last.length - 1), 2u);
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderReach,
                         ::testing::Values(Reach{"TiTxtAcrossFfff",
                                                 "@FFFE\n00 11 22 33\nq\n",
                                                 VantorFileTiTxt,
                                                 "line 2: data at 10000 lies above FFFF, beyond the bootloader's reach",
                                                 {{0xFFFE, 4}}},
                                           Reach{"TiTxtAtTheTopOfTwentyBits",
                                                 "@FFFFE\n01 02\nq\n",
                                                 VantorFileTiTxt,
                                                 "line 2: data at FFFFE lies above FFFF, beyond the bootloader's reach",
                                                 {{0xFFFFE, 2}}},
                                           Reach{"IntelHexLinearBase",
                                                 ":020000040001F9\n:02110000AB55ED\n:00000001FF\n",
                                                 VantorFileIntelHex,
                                                 "line 2: data at 11100 lies above FFFF, beyond the bootloader's reach",
                                                 {{0x11100, 2}}},
                                           Reach{"IntelHexSegmentBase",
                                                 ":020000021000EC\n:02FFFF00AB5500\n:00000001FF\n",
                                                 VantorFileIntelHex,
                                                 "line 2: data at 1FFFF lies above FFFF, beyond the bootloader's reach",
                                                 {{0x1FFFF, 2}}}),
                         [](const auto& row) { return std::string(row.param.name); });

// Once a wider loader lets bytes above FFFF into an image, they count as flash: a program for RAM
// that carried them would not be loaded whole.
TEST(LoaderReach, BytesAboveFfffAreNoPartOfAProgramForRam)
{
    MemoryImage image;
    ASSERT_TRUE(ParseImageText("@0220\n01 02\n@10000\n03 04\nq\n", VantorFileTiTxt, false, image, 0x100000).ok());
    EXPECT_EQ(vantor::imagecheck::RamProgramRefusal(image),
              "bytes at 10000-10001 (flash): a program for RAM lies in 021A-0BFF");
}

}  // namespace
