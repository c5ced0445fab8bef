#include "support/wire_frames.h"

#include <cstdio>

namespace vantor::test {

std::string WireFrame::Summary() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%02X@%04X+%u", command, address, static_cast<unsigned>(length));
    return text;
}

std::vector<WireFrame> ParseWireFrames(const std::vector<uint8_t>& bytes)
{
    std::vector<WireFrame> frames;
    size_t i = 0;
    while (i + 1 + 8 <= bytes.size()) {
        if (bytes[i] != 0x80) {  // not a sync: skip what is not ours
            ++i;
            continue;
        }
        const size_t f = i + 1;
        WireFrame frame;
        frame.header = bytes[f];
        frame.command = bytes[f + 1];
        const size_t dataLength = bytes[f + 2] >= 4 ? bytes[f + 2] - 4u : 0u;
        frame.address = static_cast<uint16_t>(bytes[f + 4] | (bytes[f + 5] << 8));
        frame.length = static_cast<uint16_t>(bytes[f + 6] | (bytes[f + 7] << 8));
        if (f + 8 + dataLength + 2 > bytes.size())
            break;
        frame.data.assign(bytes.begin() + static_cast<long>(f + 8),
                          bytes.begin() + static_cast<long>(f + 8 + dataLength));
        frames.push_back(frame);
        i = f + 8 + dataLength + 2;
    }
    return frames;
}

std::vector<std::string> Summaries(const std::vector<WireFrame>& frames)
{
    std::vector<std::string> out;
    for (const auto& frame : frames)
        out.push_back(frame.Summary());
    return out;
}

}  // namespace vantor::test
