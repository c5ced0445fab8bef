// How the host reaches the target: through the bootloader adapter, or with DTR and RTS wired to
// the target's RST/NMI and TEST pins (vantor_wiring.h gives the conventions). Without the
// adapter there is no supply switch, no identification and no target signal. SetWiring reads
// direct once to choose the target access (target_access.h); the line conventions below serve the
// direct wiring's pins.
#pragma once

#include <string>

namespace vantor {

struct TargetWiring {
    bool direct = false;
    bool ttl = false;          // each pin low while its line is asserted (TI's interface otherwise)
    bool invertReset = false;  // one more inverter on the reset pin's line
    bool invertTest = false;   // one more inverter on the TEST pin's line
    bool swapLines = false;    // RTS drives reset, DTR drives TEST
    bool entryOnTck = false;   // the entry pattern runs on TCK, the other way round

    // Whether the line is to be asserted for the pin to be at that level.
    bool ResetLineFor(bool high) const;
    bool TestLineFor(bool high) const;
    // "TI reference interface" and the options, for the log.
    std::string Describe() const;
};

}  // namespace vantor
