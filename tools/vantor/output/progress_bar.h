// Progress of a long operation: a bar with bytes per second, the share of the wire floor and the
// time left on a terminal; a plain line every tenth otherwise, with the rate and share (logs and
// pipes read better without carriage returns).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantor::cli {

class ProgressBar {
public:
    ProgressBar(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

    // Bytes the current operation moves, for the rate, and the least time the line needs for them,
    // for the share of that floor; 0 when unknown.
    void SetTotals(uint32_t bytes, double floorSeconds)
    {
        totalBytes_ = bytes;
        floorSeconds_ = floorSeconds;
    }
    void Update(int operation, int position);
    // Takes the bar off the line so that a text can be printed; it comes back with the next update.
    void Clear();
    bool Visible() const { return visible_; }

private:
    static const char* OperationName(int operation);
    void Estimate(int position);
    std::string RateText(double done, double elapsed) const;
    void Draw(int position);

    std::FILE* out_;
    bool terminal_;
    bool visible_ = false;
    int operation_ = 0;
    int position_ = -1;
    int lastPlainStep_ = -1;
    uint32_t totalBytes_ = 0;
    double floorSeconds_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastEstimate_;
    std::string rate_;  // shown rate and time left, refreshed once a second
    std::string left_;
};

// "1:05" for 65 seconds.
std::string FormatDuration(double seconds);

}  // namespace vantor::cli
