#include "vantor_sim/line_settings.h"

namespace vantor::sim {

uint32_t LineSettings::HalfBitsPerCharacter() const
{
    const uint32_t parityBits = parity == Parity::None ? 0 : 1;
    const uint32_t stopHalfBits = stopBits == StopBits::One ? 2 : stopBits == StopBits::OnePointFive ? 3 : 4;
    return 2 * (1 + dataBits + parityBits) + stopHalfBits;
}

std::string LineSettings::Text() const
{
    static constexpr char ParityLetters[] = {'N', 'O', 'E', 'M', 'S'};
    const char* stop = stopBits == StopBits::One ? "1" : stopBits == StopBits::OnePointFive ? "1.5" : "2";
    return std::to_string(baud) + " " + std::to_string(dataBits) + ParityLetters[static_cast<uint8_t>(parity)] + stop;
}

}  // namespace vantor::sim
