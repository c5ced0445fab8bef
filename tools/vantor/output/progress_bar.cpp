#include "output/progress_bar.h"

#include <cmath>

#include "output/transfer_figures.h"
#include "vantor.h"

namespace vantor::cli {

std::string FormatDuration(double seconds)
{
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

const char* ProgressBar::OperationName(int operation)
{
    switch (operation) {
    case ProgressInitializeTarget: return "Initializing";
    case ProgressResetTarget: return "Resetting";
    case ProgressWriteFile: return "Writing";
    case ProgressReadFile: return "Reading";
    case ProgressVerifyFile: return "Verifying";
    default: return "Working";
    }
}

void ProgressBar::Update(int operation, int position)
{
    // A new operation, or the same one starting again; repeated 0s are one start.
    if (operation != operation_ || (position == 0 && position_ != 0)) {
        operation_ = operation;
        started_ = std::chrono::steady_clock::now();
        lastEstimate_ = started_;
        lastPlainStep_ = -1;
        rate_.clear();
        left_.clear();
    }
    position_ = position;
    Draw(position);
}

// Positions run ahead of the wire by up to a frame's worth of blocks, so the rate and the time left
// are refreshed once a second rather than at every step.
void ProgressBar::Estimate(int position)
{
    if (position >= 100 || position == 0) {
        rate_.clear();
        left_.clear();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    if (elapsed <= 1.0 || now - lastEstimate_ < std::chrono::seconds(1))
        return;
    lastEstimate_ = now;
    rate_ = RateText(position / 100.0, elapsed);
    left_ = "  " + FormatDuration(elapsed * (100 - position) / position) + " left";
}

std::string ProgressBar::RateText(double done, double elapsed) const
{
    const bool transfer =
        operation_ == ProgressWriteFile || operation_ == ProgressReadFile || operation_ == ProgressVerifyFile;
    if (totalBytes_ == 0 || !transfer)
        return "";
    char text[80];
    const int length = std::snprintf(text, sizeof text, "  %.0f B/s", totalBytes_ * done / elapsed);
    const double share = floorSeconds_ * done / elapsed;
    if (floorSeconds_ > 0 && MeaningfulFloorShare(share) && length > 0)
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ", %.0f%% of wire floor",
                      std::floor(share * 100.0));
    return text;
}

void ProgressBar::Draw(int position)
{
    const char* name = OperationName(operation_);
    Estimate(position);
    if (!terminal_) {
        const int step = position / 10;
        if (step != lastPlainStep_) {
            lastPlainStep_ = step;
            std::fprintf(out_, "%s %d%%%s\n", name, position, rate_.c_str());
            std::fflush(out_);
        }
        return;
    }
    constexpr int Width = 30;
    const int filled = position * Width / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(Width - filled), '.');
    std::fprintf(out_, "\r%-12s [%s] %3d%%%s%s\033[K", name, bar.c_str(), position, rate_.c_str(), left_.c_str());
    std::fflush(out_);
    visible_ = true;
    if (position >= 100)
        Clear();
}

void ProgressBar::Clear()
{
    if (!visible_)
        return;
    std::fprintf(out_, "\r\033[K");
    std::fflush(out_);
    visible_ = false;
}

}  // namespace vantor::cli
