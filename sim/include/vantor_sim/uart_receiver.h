// What a UART set to one rate and framing makes of characters sent at another. The sent characters
// are laid out back to back as the line's levels; the receiver waits for a falling edge, takes the
// middle of its start bit (high again: a false start, and it waits anew), then the middle of each
// data bit, the parity bit if it expects one and the first stop bit only, as UARTs of the 16550 kind
// do. A host that set another rate thus gets garbled bytes, fewer or more of them, and one that set
// another framing gets bytes with errors; the model needs no sampling window, only the two settings.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vantor_sim/line_settings.h"

namespace vantor::sim {

struct HeardCharacter {
    uint8_t value = 0;   // the data bits as sampled
    bool error = false;  // a stop bit low (framing error) or a parity bit that does not fit

    bool operator==(const HeardCharacter&) const = default;
};

// The characters a receiver at receiver's settings takes from sent, sent at sender's.
std::vector<HeardCharacter> Hear(std::span<const uint8_t> sent, const LineSettings& sender,
                                 const LineSettings& receiver);

// True when every character arrives as sent, without error: the same rate, character size and
// parity (the stop bits do not matter to a receiver that checks the first one).
bool HeardAsSent(const LineSettings& sender, const LineSettings& receiver);

}  // namespace vantor::sim
