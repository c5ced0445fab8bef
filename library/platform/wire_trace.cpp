#include "platform/wire_trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantor::platform {

namespace {

WireTraceSink& Sink()
{
    static WireTraceSink sink;
    return sink;
}

void Emit(const std::string& line)
{
    if (Sink()) {
        Sink()(line);
        return;
    }
    // One call per line: boards traced in parallel processes share the terminal line by line.
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

bool WireTraceEnabled()
{
    const char* value = std::getenv("VANTOR_TRACE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void SetWireTraceSink(WireTraceSink sink)
{
    Sink() = std::move(sink);
}

std::unique_ptr<WireTrace> WireTrace::Start()
{
    if (!WireTraceEnabled())
        return nullptr;
    return std::make_unique<WireTrace>(Now());
}

std::string WireTrace::Stamp() const
{
    // Whole microseconds, printed as integers: no rounding can carry into the millisecond digits.
    // A test may install its clock while a port is open: time before the start counts as the start.
    const long long us =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::microseconds>(Now() - start_).count());
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "[%6lld.%03lld ms] ", us / 1000, us % 1000);
    return stamp;
}

void WireTrace::Bytes(const char* direction, const uint8_t* data, size_t count) const
{
    static constexpr size_t PerLine = 16;
    const std::string stamp = Stamp();
    for (size_t start = 0; start < count; start += PerLine) {
        std::string line = stamp + direction;
        for (size_t i = start; i < count && i < start + PerLine; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", data[i]);
            line += hex;
        }
        Emit(line);
    }
}

void WireTrace::Note(std::string_view text) const
{
    std::string line = Stamp() + "-- ";
    for (const char c : text) {
        if (c == '\n')
            line += "; ";
        else
            line += c;
    }
    Emit(line);
}

}  // namespace vantor::platform
