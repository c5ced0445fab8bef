// The segments program --erase image erases: named cases at the edges of segments and sections,
// and a cross-check against each written byte's segment worked out on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "images/image_frames.h"
#include "images/image_segments.h"

namespace {

using vantor::cli::Segment;
using vantor::cli::SegmentList;
using vantor::cli::SegmentsWritten;
using vantor::imagecheck::MemoryImage;

constexpr VantorFlashSegments F1xx{0x1000, 0x1100, 128, 512, 0};
constexpr VantorFlashSegments F2xx{0x1000, 0x1100, 64, 512, 0x10C0};

MemoryImage ImageOf(const std::vector<std::pair<uint32_t, uint32_t>>& runs)
{
    MemoryImage image;
    for (const auto& [address, length] : runs)
        for (uint32_t i = 0; i < length; ++i)
            image.Set(address + i, static_cast<uint8_t>(i), 1);
    return image;
}

// D, C, B and A, the half segment from 1100, then every 512 bytes up to FFFF.
const std::string& WholeFlashOfAnF2xx()
{
    static const std::string all = [] {
        std::string list = "1000-103F, 1040-107F, 1080-10BF, 10C0-10FF, 1100-11FF";
        for (uint32_t first = 0x1200; first < 0x10000; first += 0x200)
            list += ", " + SegmentList({{first, first + 0x1FF}});
        return list;
    }();
    return all;
}

struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // address, length
    VantorFlashSegments layout;
    const char* segments;
};

void PrintTo(const Case& row, std::ostream* os)
{
    *os << row.name;
}

class ImageSegments : public ::testing::TestWithParam<Case> {};

TEST_P(ImageSegments, AreThoseItsFramesWrite)
{
    const Case& row = GetParam();
    EXPECT_EQ(SegmentList(SegmentsWritten(ImageOf(row.runs), vantor::cli::DefaultFrameSize, row.layout)), row.segments);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ImageSegments,
    ::testing::Values(Case{"OneByte", {{0xE001, 1}}, F1xx, "E000-E1FF"},
                      Case{"LastByteOfASegment", {{0xE1FF, 1}}, F1xx, "E000-E1FF"},
                      Case{"RunAcrossABoundary", {{0xE1FE, 4}}, F1xx, "E000-E1FF, E200-E3FF"},
                      // The odd byte before E200 is written as a word with its fill at E1FF.
                      Case{"FillReachesBack", {{0xE200, 1}, {0xE1FF, 1}}, F1xx, "E000-E1FF, E200-E3FF"},
                      Case{"Vectors", {{0xFFE0, 32}}, F1xx, "FE00-FFFF"},
                      Case{"LowestMainSegmentIsHalf", {{0x1100, 2}, {0x1200, 2}}, F1xx, "1100-11FF, 1200-13FF"},
                      Case{"InformationMemory128", {{0x1000, 2}, {0x10FE, 2}}, F1xx, "1000-107F, 1080-10FF"},
                      Case{"InformationMemory64", {{0x1040, 2}, {0x10C0, 2}}, F2xx, "1040-107F, 10C0-10FF"},
                      Case{"AcrossTheSections", {{0x10FE, 4}}, F2xx, "10C0-10FF, 1100-11FF"},
                      Case{"BelowTheFlash", {{0x0200, 4}, {0xF000, 2}}, F1xx, "F000-F1FF"},
                      Case{"ManyFramesOneSegment", {{0xE000, 512}}, F1xx, "E000-E1FF"},
                      Case{"WholeFlash", {{0x1000, 0xF000}}, F2xx, WholeFlashOfAnF2xx().c_str()}),
    [](const auto& row) { return std::string(row.param.name); });

// The segment of each byte the frames write, worked out byte by byte, against the list; random
// images of short runs over the flash and below it, both layouts, several frame sizes.
TEST(ImageSegmentsOracle, EveryWrittenByteInExactlyOneListedSegmentAndNoOther)
{
    // Draws below bound; mt19937 gives 32-bit values in a wider type.
    std::mt19937 engine(20270103);
    const auto random = [&engine] { return static_cast<uint32_t>(engine()); };
    for (int round = 0; round < 300; ++round) {
        const VantorFlashSegments& layout = round % 2 == 0 ? F1xx : F2xx;
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        for (int n = 0; n < 1 + static_cast<int>(random() % 6); ++n) {
            const uint32_t address = 0x0F00 + random() % (0x10000 - 0x0F00);
            runs.push_back({address, std::min<uint32_t>(1 + random() % 700, 0x10000 - address)});
        }
        const MemoryImage image = ImageOf(runs);
        const uint32_t frameSize = 2 * (1 + random() % (vantor::cli::MaxFrameSize / 2));
        std::set<uint32_t> expected;
        for (const auto& frame : vantor::cli::ImageFrames(image, frameSize))
            for (uint32_t a = frame.address; a < frame.address + frame.length; ++a) {
                if (a >= 0x1100)
                    expected.insert(a < 0x1200 ? 0x1100 : a / 512 * 512);
                else if (a >= 0x1000)
                    expected.insert(0x1000 + (a - 0x1000) / layout.infoSegmentSize * layout.infoSegmentSize);
            }
        std::set<uint32_t> listed;
        uint32_t previousLast = 0;
        for (const Segment& segment : SegmentsWritten(image, frameSize, layout)) {
            const uint32_t size = segment.first >= 0x1100 ? 512 : layout.infoSegmentSize;
            EXPECT_GT(segment.first, previousLast == 0 ? 0 : previousLast) << "in address order, each once";
            EXPECT_EQ(segment.last, segment.first == 0x1100 ? 0x11FFu : segment.first + size - 1);
            listed.insert(segment.first);
            previousLast = segment.last;
        }
        EXPECT_EQ(listed, expected) << "round " << round;
    }
}

}  // namespace
