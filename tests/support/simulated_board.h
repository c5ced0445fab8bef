// The simulated adapter and target on a pseudo-terminal, with a port object opened on it through
// the real serial port class: the fixture of every end-to-end device test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bootload_port.h"
#include "recording_window.h"
#include "vantor_sim/adapter.h"
#include "vantor_sim/pty_server.h"

namespace vantor::test {

class SimulatedBoard {
public:
    explicit SimulatedBoard(sim::AdapterOptions options = {}, std::unique_ptr<sim::Target> target = nullptr);
    ~SimulatedBoard();

    const std::string& Path() const { return path_; }
    // Waits until the simulator has taken at least count bytes since the last clear, then returns
    // those its record still holds (all of them unless they outgrew its capacity).
    std::vector<uint8_t> ReceivedBytes(size_t atLeast = 0) const;
    std::vector<std::string> Commands() const;
    // Bytes that went to the target's bootstrap loader, after waiting for count of them; likewise.
    std::vector<uint8_t> TargetBytes(size_t atLeast = 0) const;
    // Forgets what the simulator and the window recorded so far.
    void ClearRecords();

    sim::Adapter adapter;
    sim::PtyServer server;

private:
    std::string path_;
};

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

std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace vantor::test
