// What the programming benchmarks share: a simulated board at real wire timing served on a
// pseudo-terminal in this process, the test image, and running vantor as a separate process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vantor_sim/adapter.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/pty_server.h"

namespace vantor::bench {

constexpr int Baud = 9600;
constexpr double ByteSeconds = 11.0 / Baud;  // 8E1: start, 8 data, parity, stop

// Opening powers down (200 ms), identifying the adapter (500 ms), starting the bootloader with a
// power cycle (1300 ms), powering down at the end (200 ms).
constexpr double ProgramPauseSeconds = 2.2;

class RealTimeBoard {
public:
    RealTimeBoard();
    const std::string& Path() const { return server_.DevicePath(); }
    // The model's nominal flash programming and erase time so far.
    double FlashSeconds();
    // Bytes on the line so far, both directions.
    uint64_t WireBytes() const;

private:
    sim::Msp430Target* target_;  // owned by the adapter
    sim::Adapter adapter_;
    sim::PtyServer server_;
};

// A TI-TXT image of size bytes at 1100 plus the 32 vector bytes; returns its path in the
// temporary folder.
std::string WriteTestImage(uint32_t size);
constexpr uint32_t VectorBytes = 32;

struct VantorRun {
    bool ok = false;
    double seconds = 0;
};
// Runs vantor with the arguments and times it from start to exit.
VantorRun RunVantor(const std::vector<std::string>& arguments);

}  // namespace vantor::bench
