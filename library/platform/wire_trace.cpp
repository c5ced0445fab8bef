#include "wire_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vantor::platform {

bool WireTraceEnabled()
{
    const char* value = std::getenv("VANTOR_TRACE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void TraceWire(const char* direction, const uint8_t* data, size_t count)
{
    static constexpr size_t PerLine = 16;
    for (size_t start = 0; start < count; start += PerLine) {
        std::string line = direction;
        for (size_t i = start; i < count && i < start + PerLine; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", data[i]);
            line += hex;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace vantor::platform
