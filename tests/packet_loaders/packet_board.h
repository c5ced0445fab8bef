// A packet-loader target behind direct wiring on its own network port (RFC 2217, which carries
// DTR and RTS), the library set to a loader family and opened on it through the real serial port
// class; shared by the packet loaders' tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/last_error.h"
#include "support/recording_window.h"
#include "vantor.h"
#include "vantor_additions.h"
#include "vantor_loader.h"
#include "vantor_sim/bsl5_profile.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/record.h"
#include "vantor_sim/rfc2217_server.h"
#include "vantor_wiring.h"

namespace vantor::test {

using Password = std::array<uint8_t, 32>;

inline Password Erased()
{
    Password password;
    password.fill(0xFF);
    return password;
}

inline std::vector<uint8_t> Pattern(std::size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// How the board keeps time. Fast: the wire and the flash take no time, the library's pauses are
// skipped, the FRAM parts' silent erase is short. Real: every byte takes its character time at the
// rate in force, the flash parts hear nothing while they program or erase, the FRAM parts keep the
// simulator's own erase pause, and the library waits for real.
enum class BoardTime : uint8_t { Fast, Real };

// A packet-loader target behind direct wiring on its own network port, the library set to the
// family and opened on it.
class PacketBoard {
public:
    PacketBoard(const char* partName, int32_t family, int32_t wiring = VantorWiringDirect,
                const sim::BslFaults& faults = {}, BoardTime timing = BoardTime::Fast)
        : device(Options(timing), MakeTarget(partName, faults, timing)), server(device)
    {
        if (timing == BoardTime::Fast)
            time.emplace();
        started = server.Start();
        familySet = SetLoaderFamily_VANTOR(family);
        wiringSet = SetWiring_VANTOR(wiring, 0);
        RegisterHWND_VANTOR(&window.window, 1124, -1);
        opened = started && Open_VANTOR(server.PortName().c_str(), 9600);
        device.Recorded().Clear();
        window.Clear();
    }
    ~PacketBoard()
    {
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
        SetWiring_VANTOR(VantorWiringAdapter, 0);
        SetLoaderFamily_VANTOR(VantorLoaderFamilyRom);
        server.Stop();
    }
    PacketBoard(const PacketBoard&) = delete;
    PacketBoard& operator=(const PacketBoard&) = delete;

    sim::Bsl5Target& Target()
    {
        sim::Bsl5Target* target = nullptr;
        device.WithTarget([&](vantor::sim::Target& t) { target = &static_cast<sim::Bsl5Target&>(t); });
        return *target;
    }
    uint64_t BytesOnTheWire() { return device.Recorded().Counts().bytes; }
    // The details of the simulated part's own notes of one name in the record.
    std::vector<std::string> TargetNotes(std::string_view name)
    {
        std::vector<std::string> notes;
        for (const auto& event : device.Recorded().Events())
            if (event.kind == sim::EventKind::Target && event.name == name)
                notes.push_back(event.detail);
        return notes;
    }

    std::optional<SkippingTime> time;
    RecordingWindow window;
    sim::DirectWiring device;
    vantor::sim::Rfc2217Server server;
    bool started = false;
    int familySet = 0;
    int wiringSet = 0;
    int opened = 0;

private:
    static sim::DirectOptions Options(BoardTime timing)
    {
        sim::DirectOptions options;
        if (timing == BoardTime::Real)
            options.timing = sim::WireTiming::RealTime(9600);
        return options;
    }
    static std::unique_ptr<sim::Bsl5Target> MakeTarget(const char* name, const sim::BslFaults& faults, BoardTime timing)
    {
        auto target = std::make_unique<sim::Bsl5Target>(*sim::FindBsl5Profile(name), faults);
        // The FRAM parts fall silent while they erase themselves; TI gives no figure, the
        // simulator's two seconds would only make a fast run slow.
        if (timing == BoardTime::Fast)
            target->SetErasePause(std::chrono::milliseconds(20));
        return target;
    }
};

// The loader started and unlocked with the erased password on a board that opened: where the
// tests of an unlocked loader begin.
inline ::testing::AssertionResult StartedAndUnlocked(const PacketBoard& board)
{
    if (board.opened != 1)
        return ::testing::AssertionFailure() << "the port did not open: " << LastError();
    if (InitializeTarget_VANTOR(1) != 1)
        return ::testing::AssertionFailure() << "the loader did not start: " << LastError();
    const Password erased = Erased();
    if (SetPasswordData_VANTOR(erased.data()) != 1)
        return ::testing::AssertionFailure() << "the erased password was not taken: " << LastError();
    return ::testing::AssertionSuccess();
}

// Makes the board's part a programmed one: vectors that are not the erased password (reset at
// 4400) and the program at the address.
inline ::testing::AssertionResult Programmed(PacketBoard& board, uint32_t address, const std::vector<uint8_t>& program)
{
    Password vectors = Erased();
    vectors[30] = 0x00;
    vectors[31] = 0x44;
    if (!board.Target().Load(0xFFE0, vectors))
        return ::testing::AssertionFailure() << "the vectors did not load";
    if (!board.Target().Load(address, program))
        return ::testing::AssertionFailure() << "the program did not load";
    return ::testing::AssertionSuccess();
}

// The host's CRC of the bytes, the one the loader's CRC check is held against.
inline uint16_t HostCrc(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    EXPECT_EQ(HostCrc16_VANTOR(bytes.data(), static_cast<uint32_t>(bytes.size()), &crc), 1) << LastError();
    return crc;
}

}  // namespace vantor::test
