// Progress of a long operation: a bar with bytes per second and time left on a terminal, a plain
// line every tenth otherwise (logs and pipes read better without carriage returns).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace vantor::cli {

class ProgressBar {
public:
    ProgressBar(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

    // Bytes the current operation moves, for the rate; 0 when unknown.
    void SetTotalBytes(uint32_t bytes) { totalBytes_ = bytes; }
    void Update(int operation, int position);
    // Takes the bar off the line so that a text can be printed; it comes back with the next update.
    void Clear();
    bool Visible() const { return visible_; }

private:
    static const char* OperationName(int operation);
    void Draw(int position);

    std::FILE* out_;
    bool terminal_;
    bool visible_ = false;
    int operation_ = 0;
    int position_ = -1;
    int lastPlainStep_ = -1;
    uint32_t totalBytes_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastEstimate_;
    std::string rate_;  // shown rate and time left, refreshed once a second
    std::string left_;
};

// "1:05" for 65 seconds.
std::string FormatDuration(double seconds);

}  // namespace vantor::cli
