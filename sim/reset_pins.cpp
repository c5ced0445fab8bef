#include "vantor_sim/reset_pins.h"

namespace vantor::sim {

ResetPins::Effect ResetPins::SetReset(bool high)
{
    if (high == reset_)
        return Effect::None;
    reset_ = high;
    if (!high) {
        testRises_ = 0;
        return Effect::HeldInReset;
    }
    return test_ && testRises_ >= EntryRises ? Effect::StartsLoader : Effect::StartsProgram;
}

ResetPins::Effect ResetPins::SetTest(bool high)
{
    if (high == test_)
        return Effect::None;
    test_ = high;
    // Edges while the target runs mean nothing to it.
    if (high && !reset_)
        ++testRises_;
    return Effect::None;
}

std::string_view EffectCause(ResetPins::Effect effect)
{
    switch (effect) {
    case ResetPins::Effect::None: return "";
    case ResetPins::Effect::HeldInReset: return "held in reset";
    case ResetPins::Effect::StartsLoader: return "entry sequence on RST and TEST";
    case ResetPins::Effect::StartsProgram: return "reset released without the entry sequence";
    }
    return "";
}

}  // namespace vantor::sim
