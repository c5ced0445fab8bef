// The simulated packet loader of the 5xx/6xx and FRxx parts: the first byte picks the profile, the
// rest is a run of packets with good checksums (a command the fuzzer chose, a 24-bit address, data)
// and raw bytes, which may cut a packet short or start one with a bad header or length. Whatever
// comes, every answer is one interface byte (00, 51-54, 56) or a data or message packet with a good
// checksum over its core; the loader's memory and the device descriptor never change; segment A of
// the information flash keeps its calibration unless command 13 was sent; the address space keeps
// its size. No input may crash, hang or overrun.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/bsl5_target.h"

namespace {

using namespace vantor::sim;

[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

class CheckingLink final : public TargetLink {
public:
    void Answer(std::span<const uint8_t> bytes, Duration, std::string_view) override { Check(bytes); }
    void AnswerLate(std::span<const uint8_t> bytes, Duration, Duration, std::string_view) override { Check(bytes); }
    void Note(std::string_view, std::string_view) override {}

private:
    static void Check(std::span<const uint8_t> bytes)
    {
        if (bytes.size() == 1) {
            const uint8_t b = bytes[0];
            if (b == bsl5::Ack || (b >= bsl5::HeaderIncorrect && b <= bsl5::PacketSizeExceedsBuffer) ||
                b == bsl5::UnknownBaudRate)
                return;
            Die("unknown interface byte");
        }
        if (bytes.size() < 6 || bytes[0] != 0x80)
            Die("malformed answer of " + std::to_string(bytes.size()) + " bytes");
        const std::size_t length = bytes[1] | (std::size_t{bytes[2]} << 8);
        if (bytes.size() != length + 5)
            Die("answer length field disagrees");
        const std::span<const uint8_t> core = bytes.subspan(3, length);
        if (core[0] != bsl5::DataAnswer && !(core[0] == bsl5::MessageAnswer && length == 2 && core[1] <= 0x08))
            Die("answer neither data nor a known message");
        const uint16_t crc = static_cast<uint16_t>(bytes[length + 3] | (bytes[length + 4] << 8));
        if (crc != Bsl5Crc(core))
            Die("answer checksum");
    }
};

class Input {
public:
    explicit Input(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Empty() const { return at_ >= bytes_.size(); }
    uint8_t Byte() { return Empty() ? 0 : bytes_[at_++]; }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The core commands, the rate change, a reserved and an unknown one.
constexpr uint8_t Commands[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x52, 0x33};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input({data, size});
    const std::span<const Bsl5Profile> profiles = Bsl5Profiles();
    const Bsl5Profile& profile = profiles[input.Byte() % profiles.size()];
    Bsl5Target target(profile);
    target.SetErasePause({});
    const uint32_t end = target.End();
    if (profile.lockedInfoA)
        target.Load(*profile.lockedInfoA, std::vector<uint8_t>(128, 0x5A));
    const std::vector<uint8_t> calibration =
        profile.lockedInfoA ? target.Dump(*profile.lockedInfoA, 128) : std::vector<uint8_t>{};
    // The loader's memory and the device descriptor, either side of the information memory.
    auto fixedMemory = [&] {
        std::vector<uint8_t> bytes = target.Dump(0x1000, 0x800);
        const std::vector<uint8_t> descriptor = target.Dump(0x1A00, 0x100);
        bytes.insert(bytes.end(), descriptor.begin(), descriptor.end());
        return bytes;
    };
    const std::vector<uint8_t> fixed = fixedMemory();
    const TimePoint now{};
    target.PowerOn(now);
    target.EnterBootloader(now);
    CheckingLink link;
    auto send = [&](std::span<const uint8_t> bytes) {
        for (const uint8_t byte : bytes)
            target.Receive(byte, now, link);
    };
    // Unlocked with the erased vectors first, so that the protected commands get a chance.
    std::vector<uint8_t> password{bsl5::RxPassword};
    password.resize(33, 0xFF);
    send(Bsl5Packet(password));

    bool toggledInfo = false;
    while (!input.Empty()) {
        const uint8_t kind = input.Byte();
        if (kind % 8 == 0) {
            std::vector<uint8_t> raw(kind / 8 % 16);
            for (uint8_t& b : raw)
                b = input.Byte();
            send(raw);
            continue;
        }
        std::vector<uint8_t> core{Commands[input.Byte() % std::size(Commands)]};
        toggledInfo = toggledInfo || core[0] == bsl5::ToggleInfoLock;
        core.resize(1 + input.Byte() % 64);
        for (std::size_t i = 1; i < core.size(); ++i)
            core[i] = input.Byte();
        // Leave the loader at 9600 with the line: a rate change would only make it deaf.
        if (core[0] == bsl5::ChangeBaudRate && core.size() == 2 && core[1] >= 0x03 && core[1] <= 0x06)
            core[1] = 0x02;
        send(Bsl5Packet(core));
    }

    if (target.End() != end)
        Die("the address space changed its size");
    if (fixedMemory() != fixed)
        Die("the loader's memory or the descriptor changed");
    if (profile.lockedInfoA && !toggledInfo && target.Dump(*profile.lockedInfoA, 128) != calibration)
        Die("segment A changed while locked");
    return 0;
}
