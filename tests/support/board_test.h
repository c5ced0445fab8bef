// The fixture of the library's end-to-end device tests: a simulated board with a port object
// opened on it, reporting to a recording window, with the fixed pauses skipped.
#pragma once

#include <gtest/gtest.h>

#include "bootload/bootload_port.h"
#include "support/recording_window.h"
#include "support/simulated_board.h"

namespace vantor::test {

// A board with an opened port object reporting to a recording window; pauses are skipped.
class BoardTest : public ::testing::Test {
protected:
    explicit BoardTest(sim::AdapterOptions options = {}, std::unique_ptr<sim::Target> target = nullptr)
        : board(options, std::move(target))
    {
    }
    void SetUp() override;
    // Bytes the simulator received since the last ClearRecords, after waiting for count of them.
    std::vector<uint8_t> Wire(size_t count) const { return board.ReceivedBytes(count); }
    void Clear()
    {
        board.ClearRecords();
        window.Clear();
        time.sleeps.clear();
    }

    SkippingTime time;
    SimulatedBoard board;
    RecordingWindow window;
    CBootloadPort port;
};

}  // namespace vantor::test
