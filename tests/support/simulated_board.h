// The simulated adapter and target on a pseudo-terminal, reached through the real serial port
// class: the device of every end-to-end test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace vantor::test
