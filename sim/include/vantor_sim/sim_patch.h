// Our sample bootstrap loader patch for the simulated 1.10 loader, which takes any patch loaded and
// started at SimPatchAddress; the other profiles know these bytes and return from them to the
// loader. It serves the simulator only: placeholder code that the model never executes. A real
// device needs the patch its maker publishes; this one must never be installed or offered for one.
// The same bytes are in sim/patch/sim-patch.txt as a TI-TXT file for hosts under test.
#pragma once

#include <cstdint>
#include <span>

namespace vantor::sim {

// Where the patch lives and starts: just above the 1.10 loader's stack at 0x0200-0x0219.
constexpr uint16_t SimPatchAddress = 0x0220;

// A branch over a signature text ("VANTOR-SIM PATCH: FOR THE SIMULATOR ONLY, NEVER FOR REAL
// HARDWARE"), then a return: 72 bytes.
std::span<const uint8_t> SimPatchImage();

}  // namespace vantor::sim
