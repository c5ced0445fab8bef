// A simulated board as vantor and the library reach it over either wiring: the adapter on a
// pseudo-terminal, or the target wired straight to a network serial port (the transport that
// carries DTR and RTS).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/simulated_board.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/record.h"
#include "vantor_sim/rfc2217_server.h"

namespace vantor::test {

class WiredBoard {
public:
    // wiring is the cable of the direct wiring; the adapter ignores it.
    WiredBoard(std::unique_ptr<sim::Msp430Target> target, bool direct, sim::LineWiring wiring = {});
    ~WiredBoard();
    WiredBoard(const WiredBoard&) = delete;
    WiredBoard& operator=(const WiredBoard&) = delete;

    // Empty when the simulator could not be served.
    const std::string& Port() const { return port_; }
    bool IsDirect() const { return direct_ != nullptr; }
    void OnTarget(const std::function<void(sim::Msp430Target&)>& use);
    std::vector<uint8_t> Dump(uint16_t address, size_t count);
    sim::Record& Recorded();
    // Whether any byte reached the board.
    bool Used();
    sim::DirectWiring& Direct() { return *direct_; }

private:
    std::unique_ptr<SimulatedBoard> adapter_;
    std::unique_ptr<sim::DirectWiring> direct_;
    std::unique_ptr<sim::Rfc2217Server> server_;
    std::string port_;
};

}  // namespace vantor::test
