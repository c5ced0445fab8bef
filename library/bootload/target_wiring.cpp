// The line conventions of direct wiring. The default is the RS-232 interface of TI's application
// report SLAA096 "Application of Bootstrap Loader in MSP430 with Flash Hardware and Software
// Proposal" (its hardware proposal): RST/NMI driven from DTR through two inverting stages, TEST
// from RTS through one. Straight TTL cables and other inversions are options of TargetWiring.
#include "bootload/target_wiring.h"

#include "platform/format.h"

namespace vantor {

bool TargetWiring::ResetLineFor(bool high) const
{
    // TI's interface inverts RST/NMI twice, so an asserted line is a high pin; a straight cable's
    // asserted line is a low pin.
    return (high == !ttl) != invertReset;
}

bool TargetWiring::TestLineFor(bool high) const
{
    // Both conventions pull TEST low with the line asserted; TCK enters the other way round.
    return !high != (invertTest != entryOnTck);
}

std::string TargetWiring::Describe() const
{
    const char* resetLine = swapLines ? "RTS" : "DTR";
    const char* testLine = swapLines ? "DTR" : "RTS";
    const char* entryPin = entryOnTck ? "TCK" : "TEST";
    const bool entryHighWhenAsserted = TestLineFor(true) != entryOnTck;
    return Format("%s: %s asserted = RST %s, %s asserted = %s %s", ttl ? "TTL cable" : "TI reference interface",
                  resetLine, ResetLineFor(true) ? "high" : "low", testLine, entryPin,
                  entryHighWhenAsserted ? "high" : "low");
}

}  // namespace vantor
