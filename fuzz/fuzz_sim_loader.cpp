// The simulated ROM loader, frame by frame: the first byte picks the profile, the rest is a run of
// well-formed frames (sync, then a frame the fuzzer chose: command, address, length, data, with its
// checksum) and raw bytes. Whatever comes, every answer is an acknowledge, a refusal or a data
// answer with a good checksum; the locked information segment keeps its calibration; the memory
// keeps its size; the loaders without the memory offset never reach past 0xFFFF and keep it at 0.
// No input may crash, hang or overrun.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/bsl_frame.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/msp430_target.h"

namespace {

using namespace vantor::sim;

[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Takes each answer as the target queues it and checks its form.
class CheckingLink final : public TargetLink {
public:
    void Answer(std::span<const uint8_t> bytes, Duration, std::string_view) override { Check(bytes); }
    void AnswerLate(std::span<const uint8_t> bytes, Duration, Duration, std::string_view) override { Check(bytes); }
    void Note(std::string_view, std::string_view) override {}

private:
    static void Check(std::span<const uint8_t> bytes)
    {
        if (bytes.size() == 1 && (bytes[0] == bsl::Ack || bytes[0] == bsl::Nak))
            return;
        // A data answer: header, L1 = L2 = the count, the data, the checksum (which makes an even
        // answer's own checksum 0).
        if (bytes.size() < 6 || bytes[0] != 0x80 || bytes[2] != bytes[3] || bytes.size() != bytes[2] + 6u ||
            (bytes.size() % 2 == 0 && FrameChecksum(bytes) != 0))
            Die("malformed answer of " + std::to_string(bytes.size()) + " bytes");
    }
};

class Input {
public:
    explicit Input(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Empty() const { return at_ >= bytes_.size(); }
    uint8_t Byte() { return Empty() ? 0 : bytes_[at_++]; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The commands a host sends, the memory offset among them, and an unknown one.
constexpr uint8_t Commands[] = {0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x1E, 0x20, 0x21, 0x21, 0x21, 0x33};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input({data, size});
    const std::span<const Msp430Profile> profiles = Msp430Profiles();
    const Msp430Profile& profile = profiles[input.Byte() % profiles.size()];
    Msp430Target target(profile);
    const uint32_t end = target.Memory().End();
    const uint32_t locked = profile.lockedSegment.value_or(0);
    const std::vector<uint8_t> calibration = target.Dump(locked, 64);
    const TimePoint now{};
    target.PowerOn(now);
    target.EnterBootloader(now);
    CheckingLink link;
    auto send = [&](std::span<const uint8_t> bytes) {
        for (const uint8_t byte : bytes)
            target.Receive(byte, now, link);
    };
    // Unlocked with the erased vectors first, so that the protected commands get a chance.
    const std::vector<uint8_t> password(32, 0xFF);
    const uint8_t sync = bsl::Sync;
    send({&sync, 1});
    send(CommandFrame(0, 0x10, 0xFFE0, 32, password));

    uint8_t sequence = 1;
    while (!input.Empty()) {
        const uint8_t kind = input.Byte();
        if (kind % 8 == 0) {
            // Raw bytes, whatever state the loader is in.
            std::vector<uint8_t> raw(kind / 8 % 16);
            for (uint8_t& b : raw)
                b = input.Byte();
            send(raw);
            continue;
        }
        const uint8_t command = Commands[input.Byte() % std::size(Commands)];
        const uint16_t address = input.Word();
        uint16_t length = input.Word();
        std::vector<uint8_t> payload;
        if (command == 0x12 || command == 0x10) {
            payload.resize(2 * (input.Byte() % 32));
            for (uint8_t& b : payload)
                b = input.Byte();
            if (kind % 2 == 0)
                length = static_cast<uint16_t>(payload.size());
        } else if (command == 0x14) {
            length = static_cast<uint16_t>(length % 256);
        }
        send({&sync, 1});
        send(CommandFrame(sequence, command, address, length, payload));
        sequence = static_cast<uint8_t>((sequence + 1) % 16);
        if (!profile.memoryOffset && target.MemoryOffset() != 0)
            Die(profile.name + " took a memory offset");
    }

    if (target.Memory().End() != end)
        Die("the address space changed its size");
    if (profile.lockedSegment && target.Dump(locked, 64) != calibration)
        Die("the locked segment changed");
    return 0;
}
