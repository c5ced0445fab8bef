// The cables a part can be wired to the host with, and the host's steps on the part's reset and
// TEST pins set through the lines that drive them on a cable.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/serial_device.h"
#include "vantor_sim/wire_timing.h"

namespace vantor::sim::testing_support {

struct NamedWiring {
    const char* name;
    LineWiring wiring;
};

// The cables of --wiring-convention, --invert-reset, --invert-test and --swap-lines, entry on TEST.
inline const std::vector<NamedWiring> TestPinCables = {
    {"TiReference", {}},
    {"Ttl", {LineConvention::Ttl, false, false, false, false}},
    {"TiInvertedReset", {LineConvention::TiReference, true, false, false, false}},
    {"TiInvertedTest", {LineConvention::TiReference, false, true, false, false}},
    {"TiSwapped", {LineConvention::TiReference, false, false, true, false}},
    {"TtlSwappedBothInverted", {LineConvention::Ttl, true, true, true, false}},
};

// Steps on the pins, "R-" reset low, "R+" reset high, "T-" and "T+" likewise for TEST, set through
// the lines that drive them on this cable.
inline void SetPins(SerialDevice& device, const LineWiring& wiring, const std::string& steps, TimePoint time)
{
    std::istringstream words(steps);
    for (std::string step; words >> step;) {
        ASSERT_EQ(step.size(), 2u) << step;
        const bool high = step[1] == '+';
        const bool reset = step[0] == 'R';
        const bool asserted = reset ? wiring.ResetHigh(true) == high : wiring.TestHigh(true) == high;
        if (reset != wiring.swapLines)
            device.SetDtr(asserted, time);
        else
            device.SetRts(asserted, time);
    }
}

}  // namespace vantor::sim::testing_support
