// How fast an image transfer went, against what the serial line allows: at 8E1 a byte costs 11 bit
// times, and each image byte has to cross the line once for every way it travels (written, read
// back). That time is the wire floor; no frame size gets below it.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::cli {

struct TransferFigures {
    uint32_t frameSize = 0;
    uint32_t frames = 0;
    uint32_t framesSkipped = 0;             // only 0xFF after the erase: checked, not written
    uint32_t framesEraseChecked = 0;        // of those, checked by the loader's erase check
    const char* verification = "readback";  // of the writes: "none", "readback" or "loader"
    uint32_t imageBytes = 0;
    uint64_t bytesWritten = 0;  // image bytes sent in write frames (fill not counted)
    uint64_t bytesRead = 0;     // image bytes read back
    int baud = 9600;
    double seconds = 0;  // from the first frame to the last answer

    double FloorSeconds() const;
    double BytesPerSecond() const;
    // The wire floor over the time taken: 1 would be a line that never idles.
    double FloorShare() const;
};

// Whether a share of the wire floor means anything: a transfer faster than the line allows did
// not go over a line at that rate (a pseudo-terminal, a simulator without wire timing), and its
// share ("201577%") would only mislead. The margin covers the clock's granularity.
bool MeaningfulFloorShare(double share);

// The time the line needs for bytes at baud, 11 bit times each.
double WireSeconds(uint64_t bytes, int baud);

// "60032 bytes in 152.3 s: 394 B/s, 90% of the wire floor"; without the share where it means
// nothing.
std::string TransferSummary(const TransferFigures& figures);

// The figures as one JSON object, for the board's report; floor_share is null where it means
// nothing.
std::string TransferJson(const TransferFigures& figures);

}  // namespace vantor::cli
