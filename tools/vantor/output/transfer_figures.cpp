#include "output/transfer_figures.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace vantor::cli {

namespace {

constexpr double BitsPerByte = 11.0;  // start, 8 data, even parity, stop

std::string ShareJson(double share)
{
    if (!MeaningfulFloorShare(share))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", share);
    return text;
}

}  // namespace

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

bool MeaningfulFloorShare(double share)
{
    return share > 0 && share <= 1.05;
}

std::string TransferSummary(const TransferFigures& f)
{
    char text[128];
    const int length =
        std::snprintf(text, sizeof text, "%u bytes in %.1f s: %.0f B/s", f.imageBytes, f.seconds, f.BytesPerSecond());
    if (MeaningfulFloorShare(f.FloorShare()) && length > 0)
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ", %.0f%% of the wire floor",
                      std::floor(f.FloorShare() * 100.0));
    return text;
}

std::string TransferJson(const TransferFigures& f)
{
    char text[320];
    std::snprintf(text, sizeof text,
                  "{\"frame_size\":%u,\"frames\":%u,\"frames_skipped\":%u,\"frames_erase_checked\":%u,"
                  "\"verification\":\"%s\",\"baud\":%d,\"bytes_written\":%llu,"
                  "\"bytes_read\":%llu,\"seconds\":%.3f,\"bytes_per_second\":%.1f,\"wire_floor_seconds\":%.3f,"
                  "\"floor_share\":%s}",
                  f.frameSize, f.frames, f.framesSkipped, f.framesEraseChecked, f.verification, f.baud,
                  static_cast<unsigned long long>(f.bytesWritten), static_cast<unsigned long long>(f.bytesRead),
                  f.seconds, f.BytesPerSecond(), f.FloorSeconds(), ShareJson(f.FloorShare()).c_str());
    return text;
}

}  // namespace vantor::cli
