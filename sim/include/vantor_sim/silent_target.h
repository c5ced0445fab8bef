// A target that takes everything and answers nothing: the adapter runs on its own with it.
#pragma once

#include "vantor_sim/target.h"

namespace vantor::sim {

class SilentTarget final : public Target {
public:
    std::string_view Name() const override { return "silent target"; }
    void PowerOn(TimePoint) override {}
    void PowerOff(TimePoint) override {}
    void EnterBootloader(TimePoint) override {}
    void RunApplication(TimePoint) override {}
    void Receive(uint8_t, TimePoint, TargetLink&) override {}
    bool InFrame() const override { return false; }
};

}  // namespace vantor::sim
