// The slot behind the adapter: the device whose bootstrap loader the host talks to. The adapter
// switches the target's supply and lines and forwards bootstrap-loader traffic to it; a target
// model answers through the TargetLink it is handed with each byte.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

// What a target sees of the adapter while it handles one byte. Valid only during that call.
class TargetLink {
public:
    virtual ~TargetLink() = default;
    // Queues answer bytes. processing is the target's own time before the first byte may leave
    // (flash programming, erase); it counts only in real-timing mode. description goes to the trace.
    virtual void Answer(std::span<const uint8_t> bytes, Duration processing, std::string_view description) = 0;
    // The same, with an injected delay on top (a fault, not a timing): it holds in fast mode too.
    virtual void AnswerLate(std::span<const uint8_t> bytes, Duration processing, Duration delay,
                            std::string_view description) = 0;
    // Records a decoded event (e.g. a frame and what it asked for) for tests and the trace.
    virtual void Note(std::string_view name, std::string_view detail) = 0;
    // What a processing time comes to on this line: itself in real-timing mode, zero when fast (and
    // for a link that keeps no time at all). A target that stays deaf while it processes keeps its
    // deafness to this.
    virtual Duration Shown(Duration) const { return Duration::zero(); }
};

// Calls come from the adapter, under its lock, with the time the cause was complete on the line.
class Target {
public:
    virtual ~Target() = default;

    virtual std::string_view Name() const = 0;
    virtual void PowerOn(TimePoint time) = 0;
    virtual void PowerOff(TimePoint time) = 0;
    // Leaves reset into the ROM bootstrap loader (the entry pattern was seen on its lines).
    virtual void EnterBootloader(TimePoint time) = 0;
    // Leaves reset into its own program.
    virtual void RunApplication(TimePoint time) = 0;
    // A byte from the host, given only while the target runs its bootstrap loader.
    virtual void Receive(uint8_t byte, TimePoint time, TargetLink& link) = 0;
    // True between the first and the last byte of a frame: the adapter then forwards letters too.
    virtual bool InFrame() const = 0;
    // The rate the target's own UART runs at, once it has set one (a loader's change baud rate
    // command); 0 while it takes the rate the host sends at.
    virtual uint32_t UartBaud() const { return 0; }
    // A rate the target's UART holds to whatever the host does: bytes the host sends at another
    // rate are lost to framing errors and never reach it. 0: it hears the host at any rate (the
    // model's usual kindness, which spares hosts that never change rate the bookkeeping).
    virtual uint32_t HearsOnlyAt() const { return 0; }
    // True when the target's UART keeps its own framing, 8E1 at its rate (UartBaud, or the line's
    // until it sets one), whatever the host set: the line then garbles what passes between them at
    // other settings. False: it follows the host's framing and hears the host at any rate.
    virtual bool KeepsItsFraming() const { return false; }
};

}  // namespace vantor::sim
