#include "vantor_sim/uart_receiver.h"

#include <optional>

namespace vantor::sim {

namespace {

// Time runs in units of 1 / (2 * sender rate * receiver rate) seconds, so that both the sender's
// half bits (1.5 stop bits among them) and the middles of the receiver's bits fall on whole units:
// a sender half bit lasts receiver.baud units, half a receiver bit sender.baud units.
class Waveform {
public:
    Waveform(std::span<const uint8_t> sent, const LineSettings& sender, uint64_t halfBitUnits)
        : halfBitUnits_(halfBitUnits)
    {
        const uint32_t stopHalves = sender.stopBits == StopBits::One            ? 2
                                    : sender.stopBits == StopBits::OnePointFive ? 3
                                                                                : 4;
        for (const uint8_t byte : sent) {
            Bit(false);
            int ones = 0;
            for (int i = 0; i < sender.dataBits; ++i) {
                const bool one = (byte >> i & 1) != 0;
                ones += one ? 1 : 0;
                Bit(one);
            }
            if (sender.parity != Parity::None)
                Bit(ParityBit(sender.parity, ones));
            halves_.insert(halves_.end(), stopHalves, true);
        }
    }

    // The line's level at time t; idle (high) before the first character and after the last.
    bool LevelAt(uint64_t t) const
    {
        const uint64_t half = t / halfBitUnits_;
        return half >= halves_.size() || halves_[half];
    }

    // The first falling edge at or after time from.
    std::optional<uint64_t> FallingEdgeFrom(uint64_t from) const
    {
        for (uint64_t half = (from + halfBitUnits_ - 1) / halfBitUnits_; half < halves_.size(); ++half) {
            const bool before = half == 0 || halves_[half - 1];
            if (before && !halves_[half])
                return half * halfBitUnits_;
        }
        return std::nullopt;
    }

    static bool ParityBit(Parity parity, int ones)
    {
        switch (parity) {
        case Parity::Even: return ones % 2 != 0;
        case Parity::Odd: return ones % 2 == 0;
        case Parity::Mark: return true;
        case Parity::Space:
        case Parity::None: return false;
        }
        return false;
    }

private:
    void Bit(bool level) { halves_.insert(halves_.end(), 2, level); }

    uint64_t halfBitUnits_;
    std::vector<bool> halves_;
};

}  // namespace

std::vector<HeardCharacter> Hear(std::span<const uint8_t> sent, const LineSettings& sender,
                                 const LineSettings& receiver)
{
    const Waveform line(sent, sender, receiver.baud);
    const uint64_t halfBit = sender.baud;  // half a receiver bit
    std::vector<HeardCharacter> heard;
    uint64_t from = 0;
    while (const std::optional<uint64_t> edge = line.FallingEdgeFrom(from)) {
        // The middle of the receiver's bit n after the edge (0: the start bit).
        const auto middle = [&](uint64_t n) { return *edge + (2 * n + 1) * halfBit; };
        if (line.LevelAt(middle(0))) {
            from = middle(0);
            continue;
        }
        HeardCharacter character;
        int ones = 0;
        uint64_t n = 1;
        for (int i = 0; i < receiver.dataBits; ++i, ++n) {
            if (line.LevelAt(middle(n))) {
                character.value = static_cast<uint8_t>(character.value | 1U << i);
                ++ones;
            }
        }
        if (receiver.parity != Parity::None && line.LevelAt(middle(n++)) != Waveform::ParityBit(receiver.parity, ones))
            character.error = true;
        if (!line.LevelAt(middle(n)))
            character.error = true;
        heard.push_back(character);
        from = middle(n);
    }
    return heard;
}

bool HeardAsSent(const LineSettings& sender, const LineSettings& receiver)
{
    return sender.baud == receiver.baud && sender.dataBits == receiver.dataBits && sender.parity == receiver.parity;
}

}  // namespace vantor::sim
