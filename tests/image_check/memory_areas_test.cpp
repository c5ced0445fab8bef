// Where an image's bytes lie, told before the part is known, and the start address an Intel HEX
// file gives: the edges of each area, and start records that agree, disagree or are malformed.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "image_check/image_parser.h"
#include "image_check/memory_areas.h"
#include "vantor.h"

namespace {

using vantor::imagecheck::MemoryImage;
using vantor::imagecheck::ParseImageText;

MemoryImage Parsed(const std::string& text, int fileType = VantorFileTiTxt)
{
    MemoryImage image;
    const auto parse = ParseImageText(text, fileType, false, image);
    EXPECT_TRUE(parse.ok()) << parse.error;
    return image;
}

struct Areas {
    const char* name;
    std::string image;
    std::string notKept;     // the refusal of program and write; empty: accepted
    std::string ramProgram;  // the refusal of run; empty: accepted
};

void PrintTo(const Areas& row, std::ostream* out)
{
    *out << row.name;
}

class AreaEdges : public ::testing::TestWithParam<Areas> {};

TEST_P(AreaEdges, NameEachRangeByWhatLiesThere)
{
    const MemoryImage image = Parsed(GetParam().image);
    EXPECT_EQ(vantor::imagecheck::NotKeptRefusal(image), GetParam().notKept);
    EXPECT_EQ(vantor::imagecheck::RamProgramRefusal(image), GetParam().ramProgram);
}

INSTANTIATE_TEST_SUITE_P(
    Images, AreaEdges,
    ::testing::Values(
        Areas{"FlashFromInformationMemory", "@1000\n01 02\n@FFFE\n00 11\nq\n", "",
              "bytes at 1000-1001, FFFE-FFFF (flash): a program for RAM lies in 021A-0BFF"},
        Areas{"RamAboveTheLoadersStack", "@021A\n01 02\n@0BFE\n03 04\nq\n",
              "bytes in RAM at 021A-021B, 0BFE-0BFF: a board keeps nothing there after power-off", ""},
        Areas{"AcrossTheLoadersStack", "@0218\n01 02 03 04\nq\n",
              "bytes in RAM at 0218-021B: a board keeps nothing there after power-off",
              "bytes at 0218-0219 (the bootstrap loader's stack while it writes): a program for RAM lies in "
              "021A-0BFF"},
        Areas{"AcrossTheBootRomIntoFlash", "@0FFE\n01 02 03 04\nq\n",
              "bytes in the boot ROM at 0FFE-0FFF beside flash at 1000-1001: a board keeps nothing below 1000 after "
              "power-off, so it would not hold this image",
              "bytes at 0FFE-0FFF (boot ROM); 1000-1001 (flash): a program for RAM lies in 021A-0BFF"},
        Areas{"FirstRegister", "@0000\n01\nq\n",
              "bytes in the peripheral registers at 0000: a board keeps nothing there after power-off",
              "bytes at 0000 (peripheral registers): a program for RAM lies in 021A-0BFF"}),
    [](const auto& row) { return std::string(row.param.name); });

struct StartRecord {
    const char* name;
    std::string image;
    std::optional<uint32_t> start;
    std::string error;  // part of the refusal; empty: accepted
};

void PrintTo(const StartRecord& row, std::ostream* out)
{
    *out << row.name;
}

class StartRecords : public ::testing::TestWithParam<StartRecord> {};

TEST_P(StartRecords, AreKeptOrRefused)
{
    MemoryImage image;
    const auto parse = ParseImageText(GetParam().image, VantorFileIntelHex, false, image);
    if (GetParam().error.empty()) {
        ASSERT_TRUE(parse.ok()) << parse.error;
        EXPECT_EQ(parse.startAddress, GetParam().start);
    } else {
        EXPECT_NE(parse.error.find(GetParam().error), std::string::npos) << parse.error;
    }
}

const std::string Data = ":020240000102B9\n";
const std::string End = ":00000001FF\n";

INSTANTIATE_TEST_SUITE_P(
    Files, StartRecords,
    ::testing::Values(StartRecord{"None", Data + End, std::nullopt, ""},
                      StartRecord{"SegmentIsSixteenTimesCsPlusIp", ":0400000312340010A3\n" + Data + End, 0x12350, ""},
                      StartRecord{"Linear", Data + ":0400000500000244B1\n" + End, 0x0244, ""},
                      StartRecord{"TheSameTwice", ":0400000500000244B1\n" + Data + ":0400000500000244B1\n" + End,
                                  0x0244, ""},
                      StartRecord{"TwoThatDisagree", ":0400000500000244B1\n" + Data + ":0400000500000300F4\n" + End,
                                  std::nullopt, "line 3: start address 0300 here but 0244 on line 1"},
                      StartRecord{"TwoBytesOnly", ":020000030244B5\n" + Data + End, std::nullopt,
                                  "line 1: a start address record carries four bytes"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
