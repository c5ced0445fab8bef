#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "image/array_hex_block.h"
#include "image/hex_block.h"
#include "image/image_test_support.h"

namespace vantor {
namespace {

using test::BoxRecorder;
using test::Counting;

std::vector<std::pair<uint32_t, uint32_t>> Layout(const CArrayHexBlock& blocks)
{
    std::vector<std::pair<uint32_t, uint32_t>> layout;
    for (int32_t i = 0; i < blocks.GetSize(); ++i)
        layout.emplace_back(blocks.GetAt(i)->GetAddress(), blocks.GetAt(i)->GetLength());
    return layout;
}

std::vector<uint8_t> Bytes(const CHexBlock& block)
{
    std::vector<uint8_t> data(16);
    uint32_t copied = 0;
    block.GetData(data.data(), 16, copied);
    data.resize(copied);
    return data;
}

TEST(CArrayHexBlock, CutsRunsIntoSixteenByteBlocksFromTheirOwnStart)
{
    struct Case {
        uint32_t address;
        uint32_t count;
        std::vector<std::pair<uint32_t, uint32_t>> layout;
    } cases[] = {
        {0xF000, 0, {}},
        {0xF000, 16, {{0xF000, 16}}},
        {0xF000, 17, {{0xF000, 16}, {0xF010, 1}}},
        {0xF001, 20, {{0xF001, 16}, {0xF011, 4}}},
        {0xF003, 33, {{0xF003, 16}, {0xF013, 16}, {0xF023, 1}}},
        {0x1FFF8, 32, {{0x1FFF8, 16}, {0x20008, 16}}},
    };
    for (const auto& c : cases) {
        CArrayHexBlock blocks;
        const auto source = Counting(c.count);
        EXPECT_EQ(blocks.AddBytes(source.data(), c.address, c.count), 1);
        EXPECT_EQ(Layout(blocks), c.layout) << std::hex << c.address << " count " << c.count;
        EXPECT_EQ(blocks.GetByteCount(), c.count);
        std::vector<uint8_t> joined;
        for (int32_t i = 0; i < blocks.GetSize(); ++i) {
            const auto bytes = Bytes(*blocks.GetAt(i));
            joined.insert(joined.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(joined, source);
    }
}

TEST(CArrayHexBlock, KeepsOverlappingRunsAndCountsEveryByte)
{
    CArrayHexBlock blocks;
    const auto source = Counting(20);
    blocks.AddBytes(source.data(), 0x1000, 20);
    blocks.AddBytes(source.data(), 0x1008, 8);
    EXPECT_EQ(Layout(blocks), (std::vector<std::pair<uint32_t, uint32_t>>{{0x1000, 16}, {0x1010, 4}, {0x1008, 8}}));
    EXPECT_EQ(blocks.GetByteCount(), 28u);
    blocks.RemoveAllBlocks();
    EXPECT_EQ(blocks.GetSize(), 0);
    EXPECT_EQ(blocks.GetByteCount(), 0u);
    EXPECT_EQ(blocks.GetAt(0), nullptr);
    EXPECT_EQ(blocks.GetAt(-1), nullptr);
}

TEST(CArrayHexBlock, SortKeepsBlocksOfEqualAddressInTheirOrder)
{
    CArrayHexBlock blocks;
    const uint8_t first = 0xA1, second = 0xB2, low = 0xC3;
    blocks.AddBytes(&first, 0xF010, 1);
    blocks.AddBytes(&low, 0xF000, 1);
    blocks.AddBytes(&second, 0xF010, 1);
    blocks.SortByAddress();
    ASSERT_EQ(blocks.GetSize(), 3);
    EXPECT_EQ(Bytes(*blocks.GetAt(0)), std::vector<uint8_t>{low});
    EXPECT_EQ(Bytes(*blocks.GetAt(1)), std::vector<uint8_t>{first});
    EXPECT_EQ(Bytes(*blocks.GetAt(2)), std::vector<uint8_t>{second});
}

// The order an insertion sort that moves each block left past every greater address gives.
std::vector<std::pair<uint32_t, uint8_t>> InsertionSorted(std::vector<std::pair<uint32_t, uint8_t>> items)
{
    for (size_t i = 1; i < items.size(); ++i) {
        const auto item = items[i];
        size_t j = i;
        while (j > 0 && items[j - 1].first > item.first) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
    return items;
}

TEST(CArrayHexBlock, SortGivesTheInsertionSortOrderOnRandomImages)
{
    std::mt19937 random(4);
    for (int round = 0; round < 20; ++round) {
        // Few distinct addresses, so that many blocks share one; addresses across the whole
        // 32-bit range, so that differences beyond 2^31 occur.
        std::uniform_int_distribution<uint32_t> pick(0, 12);
        const uint32_t spread[] = {0,          1,          0x10,       0xF000,     0xFFE0, 0x10000, 0x7FFFFFFF,
                                   0x80000000, 0x80000001, 0xFFFFFFF0, 0xFFFFFFFF, 0x20,   0xF010};
        CArrayHexBlock blocks;
        std::vector<std::pair<uint32_t, uint8_t>> items;
        for (uint8_t tag = 0; tag < 200; ++tag) {
            const uint32_t address = spread[pick(random)];
            blocks.AddBytes(&tag, address, 1);
            items.emplace_back(address, tag);
        }
        blocks.SortByAddress();
        std::vector<std::pair<uint32_t, uint8_t>> sorted;
        for (int32_t i = 0; i < blocks.GetSize(); ++i)
            sorted.emplace_back(blocks.GetAt(i)->GetAddress(), Bytes(*blocks.GetAt(i))[0]);
        ASSERT_EQ(sorted, InsertionSorted(items)) << "round " << round;
    }
}

TEST(CHexBlock, LoadOfSeventeenBytesIsACriticalError)
{
    BoxRecorder boxes;
    CHexBlock block;
    const auto source = Counting(17);
    ASSERT_EQ(block.Load(source.data(), 0x1000, 4), 1);
    EXPECT_EQ(block.Load(source.data(), 0x2000, 17), 0);
    const std::string text = "Passed too many bytes in CHexBlock::Load()\n\nContact program vendor\n";
    EXPECT_EQ(boxes.boxes, std::vector<std::string>{"CHexBlock Critical Error|" + text});
    EXPECT_EQ(block.ErrorText(), text);
    EXPECT_EQ(block.GetAddress(), 0x2000u);
    EXPECT_EQ(block.GetLength(), 4u);

    CArrayHexBlock blocks;
    EXPECT_EQ(blocks.AddBytes(source.data(), 0, 16), 1);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(CHexBlock, GetDataCopiesAtMostTheDestinationSize)
{
    CHexBlock block;
    const auto source = Counting(10, 1);
    block.Load(source.data(), 0xF000, 10);
    for (const uint32_t size : {0u, 4u, 10u, 16u}) {
        std::array<uint8_t, 16> destination;
        destination.fill(0xEE);
        uint32_t copied = 99;
        EXPECT_EQ(block.GetData(destination.data(), size, copied), 1);
        const uint32_t expected = std::min(size, 10u);
        EXPECT_EQ(copied, expected);
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(destination[i], i < expected ? source[i] : 0xEE) << "size " << size << " byte " << i;
    }
}

TEST(CHexBlock, CompareAddressKeepsTheSignForAnyTwoAddresses)
{
    const std::tuple<uint32_t, uint32_t, int32_t> cases[] = {
        {0x20, 0x10, 0x10},         {0x10, 0x20, -0x10},        {0xF000, 0xF000, 0},
        {0, 0x80000001, INT32_MIN}, {0xFFFFFFFF, 0, INT32_MAX},
    };
    for (const auto& [a, b, expected] : cases) {
        CHexBlock left, right;
        left.Load(nullptr, a, 0);
        right.Load(nullptr, b, 0);
        EXPECT_EQ(left.CompareAddress(right), expected) << std::hex << a << " vs " << b;
    }
}

struct MergeCase {
    const char* name;
    uint32_t blockAddress;
    uint32_t blockLength;
    uint32_t windowStart;
    uint32_t windowLength;
    int firstByte;  // block byte that lands in destination[firstIndex], or -1 for nothing copied
    uint32_t firstIndex;
    uint32_t count;
};

TEST(CHexBlock, MergeCopiesOnlyTheWindowsPart)
{
    const MergeCase cases[] = {
        {"wholly before", 0xF000, 16, 0xF010, 8, -1, 0, 0},
        {"wholly after", 0xF018, 16, 0xF010, 8, -1, 0, 0},
        {"window inside the block", 0xF00C, 16, 0xF010, 8, 4, 0, 8},
        {"block inside the window", 0xFFE4, 8, 0xFFE0, 32, 0, 4, 8},
        {"block starts before, ends inside", 0xFFDC, 16, 0xFFE0, 32, 4, 0, 12},
        {"block starts inside, ends after", 0xFFFC, 16, 0xFFE0, 32, 0, 28, 4},
        {"last block byte is the first window byte", 0xFFD1, 16, 0xFFE0, 32, 15, 0, 1},
        {"first block byte is the last window byte", 0xFFFF, 16, 0xFFE0, 32, 0, 31, 1},
    };
    for (const auto& c : cases) {
        CHexBlock block;
        const auto data = Counting(c.blockLength, 0x40);
        block.Load(data.data(), c.blockAddress, c.blockLength);
        std::vector<uint8_t> destination(c.windowLength, 0xEE);
        EXPECT_EQ(block.Merge(destination.data(), c.windowStart, c.windowLength), 1) << c.name;
        std::vector<uint8_t> expected(c.windowLength, 0xEE);
        for (uint32_t i = 0; i < c.count; ++i)
            expected[c.firstIndex + i] = data[static_cast<uint32_t>(c.firstByte) + i];
        EXPECT_EQ(destination, expected) << c.name;
    }
}

TEST(CHexBlock, MergeWindowArithmeticThatCannotHoldIsACriticalError)
{
    struct Case {
        uint32_t blockAddress, blockLength, windowStart, windowLength;
        const char* message;
    } cases[] = {
        {0x10, 16, 0x18, 0, "Error in buffer math(1)"},  // empty window inside the block
        {0x10, 16, 0, 0, "Error in buffer math(2)"},     // empty window whose end wraps to the top
        {0, 0, 0, 4, "Error in buffer math(3)"},         // empty block whose end wraps to the top
    };
    for (const auto& c : cases) {
        BoxRecorder boxes;
        CHexBlock block;
        const auto data = Counting(16);
        block.Load(data.data(), c.blockAddress, c.blockLength);
        uint8_t destination[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(block.Merge(destination, c.windowStart, c.windowLength), 0);
        const std::string text = std::string(c.message) + " in CHexBlock::Merge()\n\nContact program vendor\n";
        EXPECT_EQ(boxes.boxes, std::vector<std::string>{"CHexBlock Critical Error|" + text});
        EXPECT_EQ(block.ErrorText(), text);
        EXPECT_EQ(destination[0], 0xEE);
    }
}

}  // namespace
}  // namespace vantor
