#include "vantor_sim/trace.h"

#include <cstdio>

namespace vantor::sim {

std::string HexBytes(std::span<const uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

void Tracer::Bytes(TimePoint time, std::string_view who, std::span<const uint8_t> bytes, std::string_view name,
                   std::string_view meaning)
{
    if (!sink_)
        return;
    std::string line = Stamp(time);
    line += who;
    // Directions padded to one width so that the bytes line up.
    constexpr std::size_t DirectionWidth = 10;
    line.append(who.size() < DirectionWidth ? DirectionWidth - who.size() : 1, ' ');
    line += HexBytes(bytes);
    for (const std::string_view part : {name, meaning}) {
        if (!part.empty()) {
            line += "  ";
            line += part;
        }
    }
    sink_(line);
}

void Tracer::Note(TimePoint time, std::string_view text)
{
    if (!sink_)
        return;
    sink_(Stamp(time) + std::string(text));
}

std::string Tracer::Stamp(TimePoint time)
{
    if (!epoch_)
        epoch_ = time;
    const double seconds = std::chrono::duration<double>(time - *epoch_).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%8.3f] ", seconds);
    return stamp;
}

}  // namespace vantor::sim
