// The record of what the simulated adapter received is a window: it holds at most its capacity of
// the newest bytes and events, while the counts since the last clear go on, so that a simulator
// serving for days stays the same size and a test can still wait for "at least N bytes".
#include "vantor_sim/record.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vantor_sim/adapter.h"

namespace vantor::sim {
namespace {

using namespace std::chrono_literals;

const TimePoint T0 = TimePoint{} + std::chrono::hours(1);

struct WindowCase {
    const char* name;
    RecordCapacity capacity;
    std::size_t pushed;  // bytes and events pushed through, well over the capacity where it is not 0
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecordWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RecordWindow, HoldsTheNewestAndCountsEverything)
{
    const WindowCase& c = GetParam();
    Record record(c.capacity);
    uint64_t targetBytes = 0;
    for (std::size_t i = 0; i < c.pushed; ++i) {
        const bool toTarget = i % 3 == 0;
        targetBytes += toTarget ? 1 : 0;
        record.AddByte(ReceivedByte{static_cast<uint8_t>(i * 7), T0 + std::chrono::microseconds(i), T0, toTarget});
        record.AddEvent(Event{EventKind::Target, std::to_string(i), {}, T0});
    }

    const std::size_t heldBytes = std::min(c.pushed, c.capacity.bytes);
    const std::size_t heldEvents = std::min(c.pushed, c.capacity.events);
    const std::vector<ReceivedByte> bytes = record.Bytes();
    const std::vector<std::string> names = record.EventNames(EventKind::Target);
    ASSERT_EQ(bytes.size(), heldBytes);
    ASSERT_EQ(names.size(), heldEvents);
    ASSERT_EQ(record.ByteValues().size(), heldBytes);
    // The oldest went: what is held is the tail of what came, in order.
    for (std::size_t k = 0; k < heldBytes; ++k) {
        const std::size_t i = c.pushed - heldBytes + k;
        ASSERT_EQ(bytes[k].value, static_cast<uint8_t>(i * 7)) << "held byte " << k;
        ASSERT_EQ(bytes[k].arrived, T0 + std::chrono::microseconds(i)) << "held byte " << k;
    }
    if (heldEvents > 0) {
        EXPECT_EQ(names.front(), std::to_string(c.pushed - heldEvents));
        EXPECT_EQ(names.back(), std::to_string(c.pushed - 1));
    }

    const RecordCounts counts = record.Counts();
    EXPECT_EQ(counts.bytes, c.pushed);
    EXPECT_EQ(counts.targetBytes, targetBytes);
    EXPECT_EQ(counts.events, c.pushed);
    // Waiting goes by the counts, not by what is held: these hold already, so no time passes.
    EXPECT_TRUE(record.WaitForBytes(c.pushed, 0ms));
    EXPECT_TRUE(record.WaitForTargetBytes(targetBytes, 0ms));
    EXPECT_FALSE(record.WaitForBytes(c.pushed + 1, 0ms));
    EXPECT_FALSE(record.WaitForTargetBytes(targetBytes + 1, 0ms));

    record.Clear();
    EXPECT_TRUE(record.Bytes().empty());
    EXPECT_TRUE(record.Events().empty());
    EXPECT_EQ(record.Counts().bytes, 0u);
    EXPECT_FALSE(record.WaitForBytes(1, 0ms)) << "counts restart at the clear";
    record.AddByte(ReceivedByte{0x55, T0, T0, true});
    EXPECT_EQ(record.Counts().bytes, 1u);
    EXPECT_EQ(record.Counts().targetBytes, 1u);
    EXPECT_EQ(record.Bytes().size(), std::min<std::size_t>(1, c.capacity.bytes));
}

INSTANTIATE_TEST_SUITE_P(Capacities, RecordWindow,
                         ::testing::Values(WindowCase{"Default", RecordCapacity{}, 3 * RecordCapacity{}.bytes},
                                           WindowCase{"Small", RecordCapacity{64, 8}, 1000},
                                           WindowCase{"UnderCapacity", RecordCapacity{64, 8}, 5},
                                           WindowCase{"HoldsNothing", RecordCapacity{0, 0}, 100}),
                         [](const ::testing::TestParamInfo<WindowCase>& row) { return std::string(row.param.name); });

// The adapter's options size its record, and what it records goes through the window.
TEST(RecordWindow, AdapterRecordUsesTheOptionsCapacity)
{
    AdapterOptions options;
    options.record = RecordCapacity{16, 4};
    Adapter adapter(options);
    // 'Z' starts no command: every one is a byte and an "unknown" event.
    const std::vector<uint8_t> zs(100, 'Z');
    adapter.Receive(zs, T0);
    EXPECT_EQ(adapter.Recorded().Capacity().bytes, 16u);
    EXPECT_EQ(adapter.Recorded().ByteValues(), std::vector<uint8_t>(16, 'Z'));
    EXPECT_EQ(adapter.Recorded().EventNames(EventKind::Unknown), std::vector<std::string>(4, "unknown"));
    EXPECT_EQ(adapter.Recorded().Counts().bytes, 100u);
    EXPECT_EQ(adapter.Recorded().Counts().events, 100u);
}

}  // namespace
}  // namespace vantor::sim
