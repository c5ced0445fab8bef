#include "transfer_figures.h"

#include <cmath>
#include <cstdio>

namespace vantor::cli {

namespace {
constexpr double BitsPerByte = 11.0;  // start, 8 data, even parity, stop
}

double WireSeconds(uint64_t bytes, int baud)
{
    return baud > 0 ? static_cast<double>(bytes) * BitsPerByte / baud : 0.0;
}

double TransferFigures::FloorSeconds() const
{
    return WireSeconds(bytesWritten + bytesRead, baud);
}

double TransferFigures::BytesPerSecond() const
{
    return seconds > 0 ? imageBytes / seconds : 0.0;
}

double TransferFigures::FloorShare() const
{
    return seconds > 0 ? FloorSeconds() / seconds : 0.0;
}

std::string TransferSummary(const TransferFigures& f)
{
    char text[128];
    std::snprintf(text, sizeof text, "%u bytes in %.1f s: %.0f B/s, %.0f%% of the wire floor", f.imageBytes, f.seconds,
                  f.BytesPerSecond(), std::floor(f.FloorShare() * 100.0));
    return text;
}

std::string TransferJson(const TransferFigures& f)
{
    char text[320];
    std::snprintf(text, sizeof text,
                  "{\"frame_size\":%u,\"frames\":%u,\"frames_skipped\":%u,\"bytes_written\":%llu,"
                  "\"bytes_read\":%llu,\"seconds\":%.3f,\"bytes_per_second\":%.1f,\"wire_floor_seconds\":%.3f,"
                  "\"floor_share\":%.4f}",
                  f.frameSize, f.frames, f.framesSkipped, static_cast<unsigned long long>(f.bytesWritten),
                  static_cast<unsigned long long>(f.bytesRead), f.seconds, f.BytesPerSecond(), f.FloorSeconds(),
                  f.FloorShare());
    return text;
}

}  // namespace vantor::cli
