// The device's end of the serial line, as the adapter and the direct wiring share it: the wire
// timing of received bytes, the outbox of answers with their due times, the record and the trace,
// and the target slot with the bytes the device gives it. Not locked: its owner holds its own lock
// around every call.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/line_settings.h"
#include "vantor_sim/record.h"
#include "vantor_sim/target.h"
#include "vantor_sim/trace.h"
#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

enum class TargetMode {
    Off,          // no supply
    Reset,        // supplied, held in reset by its reset line
    Application,  // running its own program
    Bootloader,   // running the ROM bootstrap loader
};

// "off", "reset", "application", "bootloader".
std::string_view ModeName(TargetMode mode);

struct OutgoingByte {
    uint8_t value = 0;
    TimePoint due;  // when the byte has fully left the device and the host may read it
};

class SerialLine {
public:
    // target may be null: a SilentTarget is used.
    SerialLine(WireTiming timing, std::unique_ptr<Target> target, RecordCapacity record);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // When a byte that arrived then is complete: a UART takes one character at a time, so a byte
    // cannot start before the previous one is complete and takes one character time.
    TimePoint Complete(TimePoint arrival);
    // Records a received byte and where it went.
    void Received(uint8_t byte, TimePoint arrival, TimePoint complete, bool toTarget);
    // A byte for the target. Only its bootstrap loader listens; bytes while it runs anything else
    // are traced as unheard.
    void ToTarget(uint8_t byte, TimePoint complete);
    // Ends the trace line of the target's bytes so far.
    void FinishTargetTrace(TimePoint time);

    // One transmitter: the bytes wait for the line to be free after produced, then each takes
    // byteTime. who ("adapter<", "target<") and description go to the trace.
    void Queue(std::span<const uint8_t> bytes, TimePoint produced, Duration byteTime, std::string_view who,
               std::string_view description);
    std::vector<uint8_t> TakeDue(TimePoint now);
    std::optional<TimePoint> NextDue() const;
    std::vector<OutgoingByte> Outbox() const { return {outbox_.begin(), outbox_.end()}; }
    uint64_t BytesSent() const { return bytesSent_; }

    void SetMode(TargetMode mode, TimePoint time, std::string_view cause);
    TargetMode Mode() const { return mode_; }

    // The host's framing and rate from now on; recorded and traced when they change.
    void SetLine(const LineSettings& line, TimePoint time);
    const WireTiming& Timing() const { return timing_; }

    // Records and traces a change of a modem line the host drives ("RTS high", "DTR low").
    void LineChanged(EventKind kind, const std::string& name, TimePoint time);

    Target& Slot() { return *target_; }
    Record& Recorded() { return record_; }
    const Record& Recorded() const { return record_; }
    Tracer& Trace() { return tracer_; }

private:
    class Link;

    // The target's own framing at its rate (0: the line's rate): 8E1, the loader's.
    LineSettings TargetLine(uint32_t rate) const;

    WireTiming timing_;
    std::unique_ptr<Target> target_;
    Record record_;
    Tracer tracer_;
    TargetMode mode_ = TargetMode::Off;

    TimePoint lastReceiveComplete_{};
    TimePoint lastDue_{};
    std::deque<OutgoingByte> outbox_;
    uint64_t bytesSent_ = 0;

    // Bytes of the frame the target is receiving and what it noted, traced as one line at its end.
    std::vector<uint8_t> targetFrame_;
    std::string targetNotes_;
};

}  // namespace vantor::sim
