// The target's reset (RST/NMI, low holds it in reset) and TEST pins as a host drives them directly,
// and what their edges start. TI's bootstrap loader documents give the rule (SLAU319 section
// 1.3.1, the BSL entry sequence, and the standard reset sequence before it): the ROM bootstrap
// loader starts when reset rises while TEST is high after TEST has risen at least twice while
// reset was low; reset rising with TEST low is the plain reset that runs the program. On parts
// with dedicated JTAG pins the entry pin is TCK, whose pattern runs the other way round (section
// 1.3.1.2); the wiring shows it to this rule inverted (LineWiring::entryOnTck), as TEST.
#pragma once

#include <string_view>

namespace vantor::sim {

class ResetPins {
public:
    enum class Effect {
        None,
        HeldInReset,    // reset fell
        StartsLoader,   // reset rose after the entry pattern
        StartsProgram,  // reset rose without it
    };

    // The levels the target's pins come up with.
    ResetPins(bool reset, bool test) : reset_(reset), test_(test) {}

    Effect SetReset(bool high);
    Effect SetTest(bool high);
    bool Reset() const { return reset_; }
    bool Test() const { return test_; }

private:
    static constexpr int EntryRises = 2;

    bool reset_;
    bool test_;
    int testRises_ = 0;  // while reset is low
};

// "held in reset", "entry sequence on RST and TEST", "reset released without the entry sequence";
// "" for None.
std::string_view EffectCause(ResetPins::Effect effect);

}  // namespace vantor::sim
