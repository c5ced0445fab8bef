// What the simulated device saw and did, for tests to read: the bytes received and the decoded
// events, in order and with times. The transport's thread writes while a test thread reads, so every
// method locks.
//
// A served simulator may run for days, so the record keeps a window of the most recent bytes and
// events and drops the oldest beyond its capacity. The counts since the last Clear go on past the
// window, so that a test waiting for "at least N bytes" is not held up by what was dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

struct ReceivedByte {
    uint8_t value = 0;
    TimePoint arrived;      // when the transport handed it over
    TimePoint complete;     // when its last bit was in (equal to arrived when fast)
    bool toTarget = false;  // forwarded to the target rather than to the adapter's interpreter
};

enum class EventKind {
    Command,  // an adapter command: name is its text ("ABEHP", "@" for 0x40)
    Unknown,  // bytes that start no command: name "unknown", detail the bytes in hex
    Mode,     // the target changed mode: name "off", "reset", "application" or "bootloader"
    Rts,      // the RTS line changed: name "RTS high" or "RTS low"
    Dtr,      // the DTR line changed: name "DTR high" or "DTR low"
    Line,     // the host set its line anew: name "line", detail as "19200 8E2"
    Target,   // something the target reported: name and detail are the target's
};

struct Event {
    EventKind kind = EventKind::Command;
    std::string name;
    std::string detail;
    TimePoint time;
};

// How much the record holds at most. A 60 KB image written with verify sends about 70,000 bytes and
// makes about 1,900 events, so the defaults hold a whole job and then some in at most about 4.6 MB
// (32 bytes a received byte, about 105 an event).
struct RecordCapacity {
    std::size_t bytes = 131072;
    std::size_t events = 4096;
};

// What came since the last Clear, whether the window still holds it or not.
struct RecordCounts {
    uint64_t bytes = 0;
    uint64_t targetBytes = 0;  // of those, forwarded to the target
    uint64_t events = 0;
};

class Record {
public:
    explicit Record(RecordCapacity capacity = {});

    void AddByte(const ReceivedByte& byte);
    void AddEvent(Event event);

    // Copies of what the window holds, so that the caller may look at them while the device goes on.
    std::vector<ReceivedByte> Bytes() const;
    std::vector<uint8_t> ByteValues() const;
    std::vector<Event> Events() const;
    // Names of the held events of one kind, in order.
    std::vector<std::string> EventNames(EventKind kind) const;
    RecordCounts Counts() const;
    RecordCapacity Capacity() const { return capacity_; }
    // Empties the window and restarts the counts.
    void Clear();

    // Blocks until done(bytes, events) holds for the window or the timeout passes; returns whether it
    // held. For tests that drive the device through a transport and must wait for it to catch up.
    using Condition = std::function<bool(const std::deque<ReceivedByte>&, const std::deque<Event>&)>;
    bool WaitUntil(const Condition& done, std::chrono::milliseconds timeout) const;
    // Waits until at least count bytes (count forwarded to the target) came since the last Clear.
    bool WaitForBytes(uint64_t count, std::chrono::milliseconds timeout) const;
    bool WaitForTargetBytes(uint64_t count, std::chrono::milliseconds timeout) const;
    // Waits for a held event of that kind and name.
    bool WaitForEvent(EventKind kind, std::string_view name, std::chrono::milliseconds timeout) const;

private:
    bool WaitForCount(uint64_t RecordCounts::*which, uint64_t count, std::chrono::milliseconds timeout) const;

    const RecordCapacity capacity_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<ReceivedByte> bytes_;
    std::deque<Event> events_;
    RecordCounts counts_;
};

}  // namespace vantor::sim
