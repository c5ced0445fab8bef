// A simulated board with an MSP430 target whose bootstrap loader the port object has started:
// the fixture of the bootstrap loader tests.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/board_test.h"
#include "vantor_sim/msp430_target.h"

namespace vantor::test {

class BslTest : public BoardTest {
protected:
    explicit BslTest(const std::string& profile = "F149", sim::BslFaults faults = {});
    void SetUp() override;

    // Runs use on the simulated target while the simulator is held still.
    void OnTarget(const std::function<void(sim::Msp430Target&)>& use);
    // The frames the target received since the last Clear, after waiting for count of them.
    std::vector<std::string> Frames(size_t atLeast = 0);
    // Unlocks with the erased-flash password (32 x 0xFF) after a mass erase.
    void EraseAndUnlock();
    void SetFaults(const sim::BslFaults& faults);
    uint64_t FramesSoFar();
};

Password ErasedPassword();

// An MSP430 target of the named profile (the default profile for an unknown name) with the given
// faults, for a SimulatedBoard.
std::unique_ptr<sim::Target> MakeMsp430(const std::string& profile = "F149", sim::BslFaults faults = {});

// Through the exports, on the port they have open: starts the target's bootstrap loader, erases
// the flash and unlocks it with the erased-flash password. The failing step and the library's
// last-error text on failure.
::testing::AssertionResult UnlockErasedTargetThroughExports();

}  // namespace vantor::test
