// What the simulated device saw and did, for tests to read: every byte received and every decoded
// event, in order and with times. The transport's thread writes while a test thread reads, so every
// method locks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

struct ReceivedByte {
    uint8_t value = 0;
    TimePoint arrived;   // when the transport handed it over
    TimePoint complete;  // when its last bit was in (equal to arrived when fast)
    bool toTarget = false;  // forwarded to the target's bootstrap loader rather than to the adapter
};

enum class EventKind {
    Command,  // an adapter command: name is its text ("ABEHP", "@" for 0x40)
    Unknown,  // bytes that start no command: name "unknown", detail the bytes in hex
    Mode,     // the target changed mode: name "off", "reset", "application" or "bootloader"
    Rts,      // the RTS line changed: name "RTS high" or "RTS low"
    Target,   // something the target reported: name and detail are the target's
};

struct Event {
    EventKind kind = EventKind::Command;
    std::string name;
    std::string detail;
    TimePoint time;
};

class Record {
public:
    void AddByte(const ReceivedByte& byte);
    void AddEvent(Event event);

    // Copies, so that the caller may look at them while the device goes on.
    std::vector<ReceivedByte> Bytes() const;
    std::vector<uint8_t> ByteValues() const;
    std::vector<Event> Events() const;
    // Names of the events of one kind, in order.
    std::vector<std::string> EventNames(EventKind kind) const;
    void Clear();

    // Blocks until done(bytes, events) holds or the timeout passes; returns whether it held. For
    // tests that drive the device through a transport and must wait for it to catch up.
    using Condition = std::function<bool(const std::vector<ReceivedByte>&, const std::vector<Event>&)>;
    bool WaitUntil(const Condition& done, std::chrono::milliseconds timeout) const;
    // Waits for an event of that kind and name.
    bool WaitForEvent(EventKind kind, std::string_view name, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<ReceivedByte> bytes_;
    std::vector<Event> events_;
};

}  // namespace vantor::sim
