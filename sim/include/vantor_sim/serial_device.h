// What a transport serves: a device at the far end of a serial line, driven byte by byte against a
// clock. The bootloader adapter is one (Adapter); a target wired straight to the host's modem lines
// is another (DirectWiring). A transport hands over the host's bytes, modem lines and line settings
// as they come and takes the answers when they are due.
//
// Every method is safe to call from a transport thread while a test thread looks on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vantor_sim/line_settings.h"
#include "vantor_sim/target.h"
#include "vantor_sim/trace.h"
#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Bytes that arrived together (one read of the transport), in order, with arrival times that
    // do not go back.
    virtual void Receive(std::span<const uint8_t> bytes, TimePoint arrival) = 0;
    // Removes and returns the answer bytes due by now, in order.
    virtual std::vector<uint8_t> TakeDue(TimePoint now) = 0;
    // Due time of the next answer byte, nothing when none waits.
    virtual std::optional<TimePoint> NextDue() const = 0;

    // Called by a transport that carries the modem lines (RFC 2217), before it passes any; a
    // pseudo-terminal has none.
    virtual void SetModemLinesCarried(bool carried) = 0;
    virtual void SetRts(bool level, TimePoint time) = 0;
    virtual bool Rts() const = 0;
    virtual void SetDtr(bool level, TimePoint time) = 0;
    virtual bool Dtr() const = 0;
    // The CTS line the device drives: true = active.
    virtual bool Cts() const = 0;

    // The framing and rate the host set; in real time they decide what each byte costs.
    virtual void SetLineSettings(const LineSettings& line, TimePoint time) = 0;
    virtual LineSettings Line() const = 0;

    // Trace lines go to sink (empty: no trace). Set it before a transport starts.
    virtual void SetTrace(TraceSink sink) = 0;
    // Runs use with the target while the device is held still, for looking into the target model.
    virtual void WithTarget(const std::function<void(Target&)>& use) = 0;
};

}  // namespace vantor::sim
