// Plays the host of the bootstrap loader against a device directly, without a transport: enters
// the loader with the adapter's letter commands (or leaves that to the test, for a target wired
// directly), sends syncs and frames, and takes the answers with the times the model gave them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vantor_sim/adapter.h"
#include "vantor_sim/bsl_frame.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_sim/serial_device.h"

namespace vantor::sim::testing_support {

// Far from the clock's epoch, so that times before it stay valid.
inline const TimePoint HostStart = TimePoint{} + std::chrono::hours(1);

const std::array<uint8_t, 32> ErasedPassword = [] {
    std::array<uint8_t, 32> password{};
    password.fill(0xFF);
    return password;
}();

class BslHost {
public:
    explicit BslHost(SerialDevice& device) : device_(device) {}

    // Through the adapter: supply off, then the host's entry sequence into the bootstrap loader.
    void Enter();
    void PowerOff();
    // Sends the bytes at the current time; returns every answer byte the adapter queued for them,
    // and moves the current time past the last one.
    std::vector<OutgoingByte> Exchange(std::span<const uint8_t> bytes);
    std::vector<uint8_t> Values(std::span<const uint8_t> bytes);

    std::vector<uint8_t> Sync();
    // A frame with the next sequence number, without a sync before it.
    std::vector<uint8_t> Frame(uint8_t command, uint16_t address, uint16_t length, std::span<const uint8_t> data = {});
    // A sync (which must be acknowledged), then the frame; returns the frame's answer.
    std::vector<uint8_t> Command(uint8_t command, uint16_t address, uint16_t length,
                                 std::span<const uint8_t> data = {});
    std::vector<uint8_t> Command(BslCommand command, uint16_t address, uint16_t length,
                                 std::span<const uint8_t> data = {})
    {
        return Command(static_cast<uint8_t>(command), address, length, data);
    }

    std::vector<uint8_t> Password(std::span<const uint8_t> password = ErasedPassword);
    std::vector<uint8_t> Write(uint16_t address, std::span<const uint8_t> data);
    // The whole read answer, header to checksum.
    std::vector<uint8_t> ReadAnswer(uint16_t address, uint16_t count);
    // The data of a well-formed read answer (a test failure otherwise).
    std::vector<uint8_t> Read(uint16_t address, uint16_t count);
    std::vector<uint8_t> LoadPc(uint16_t address);

    TimePoint Now() const { return now_; }
    void Wait(Duration time) { now_ += time; }

private:
    SerialDevice& device_;
    TimePoint now_ = HostStart;
    uint8_t sequence_ = 0;
};

// The Msp430Target inside a device made with one. Only for tests that drive the device from one
// thread: the reference outlives the device's lock.
Msp430Target& TargetOf(SerialDevice& device);

// An adapter with an MSP430 of the named profile behind it, its loader entered.
struct Board {
    explicit Board(std::string_view profile = "F149", BslFaults faults = {}, AdapterOptions options = {})
        : adapter(options, std::make_unique<Msp430Target>(*FindMsp430Profile(profile), faults)), host(adapter),
          target(TargetOf(adapter))
    {
        host.Enter();
    }

    Adapter adapter;
    BslHost host;
    Msp430Target& target;
};

const std::vector<uint8_t> Ack{0x90};
const std::vector<uint8_t> Nak{0xA0};
const std::vector<uint8_t> Nothing{};

}  // namespace vantor::sim::testing_support
