// How vantor reaches the target: through the bootloader adapter, or with the host's DTR and RTS
// lines wired to the target's RST/NMI and TEST pins. One text says it on the command line
// (--wiring), in VANTOR_WIRING and in the config file ("wiring = direct,ttl").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantor::cli {

struct WiringChoice {
    int32_t wiring = 0;  // VantorWiringAdapter or VantorWiringDirect
    int32_t flags = 0;   // VantorWiringTtl, ...InvertReset, ...InvertTest, ...SwapLines, ...EntryOnTck

    bool Direct() const;
};

// "adapter", or "direct" followed by comma-separated words: "ti" (TI's reference interface, the
// default), "ttl" (a USB-to-TTL cable wired straight), "invert-reset", "invert-test",
// "swap-lines", "tck" (the entry pattern on TCK, for parts with dedicated JTAG pins). Nothing and
// an error text when the text is none of these.
std::optional<WiringChoice> ParseWiring(const std::string& text, std::string& error);

// The text ParseWiring reads back as this choice: "adapter", "direct", "direct,ttl,swap-lines".
std::string WiringText(const WiringChoice& choice);

}  // namespace vantor::cli
