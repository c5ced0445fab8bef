// The bootloader adapter as a device model, driven byte by byte against a clock. The host's bytes
// go in with Receive; answers come out of an outbox, each byte with the time it may leave the
// adapter. Behind the adapter sits a Target (a silent one unless another is given).
//
// Every public method locks, so a transport thread may drive the adapter while a test thread reads
// its state or changes its settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/adapter_commands.h"
#include "vantor_sim/identification.h"
#include "vantor_sim/record.h"
#include "vantor_sim/target.h"
#include "vantor_sim/trace.h"
#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

struct AdapterOptions {
    WireTiming timing = WireTiming::Fast();
    AdapterIdentity identity;
    IdentificationFault fault = IdentificationFault::None;
    // Time between "L" and its answer. An injected fault, so it holds in fast mode too.
    std::chrono::milliseconds answerDelay{0};
    // The target board's signal that "V" samples: 1 leaves CTS inactive, 0 makes it active.
    int targetSignal = 1;
    // How many received bytes and events Recorded() keeps; fixed when the adapter is made.
    RecordCapacity record;
};

enum class TargetMode {
    Off,          // no supply
    Reset,        // supplied, held in reset by the adapter's lines
    Application,  // running its own program
    Bootloader,   // running the ROM bootstrap loader
};

// "off", "reset", "application", "bootloader".
std::string_view ModeName(TargetMode mode);

struct OutgoingByte {
    uint8_t value = 0;
    TimePoint due;  // when the byte has fully left the adapter and the host may read it
};

class Adapter {
public:
    // target may be null: a SilentTarget is used.
    explicit Adapter(AdapterOptions options = {}, std::unique_ptr<Target> target = nullptr);
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    // One byte from the host, handed over at arrival. Bytes must come in order with arrival times
    // that do not go back.
    void Receive(uint8_t byte, TimePoint arrival);
    // Several bytes that arrived together (one read of the transport).
    void Receive(std::span<const uint8_t> bytes, TimePoint arrival);

    // Removes and returns the answer bytes due by now, in order.
    std::vector<uint8_t> TakeDue(TimePoint now);
    // Due time of the next answer byte, nothing when the outbox is empty.
    std::optional<TimePoint> NextDue() const;
    // The outbox as it stands, without taking anything.
    std::vector<OutgoingByte> Outbox() const;
    // Answer bytes handed to the transport so far, for benchmarks that add up the wire's load.
    uint64_t BytesSent() const;

    // The host's RTS line, where a transport carries it (a pseudo-terminal does not).
    void SetRts(bool level, TimePoint time);
    bool Rts() const;
    // Set by a transport that carries RTS: from then on RTS switches the host's line as it does in
    // a real adapter, high to the target, low to the adapter's own interpreter.
    void SetRtsRouting(bool enabled);
    // The CTS line the adapter drives: true = active. Set by "V" from the target signal.
    bool Cts() const;

    bool SupplyOn() const;
    // Whether the adapter drives the target's reset and test lines (after "ABEH" or "TC").
    bool LinesHeld() const;
    TargetMode Mode() const;
    // Bytes held by the command parser while the next byte decides (e.g. "ABEH" before "P").
    std::vector<uint8_t> PendingCommand() const;

    AdapterOptions Options() const;
    void SetIdentity(const AdapterIdentity& identity);
    void SetFault(IdentificationFault fault);
    void SetAnswerDelay(std::chrono::milliseconds delay);
    void SetTargetSignal(int signal);

    // Thread-safe on its own; the adapter writes to it as it works.
    Record& Recorded() { return record_; }
    const Record& Recorded() const { return record_; }

    // Trace lines go to sink (empty: no trace). Set it before a transport starts.
    void SetTrace(TraceSink sink);

    // Runs use with the target while the adapter is locked, for looking into the target model.
    void WithTarget(const std::function<void(Target&)>& use);

private:
    class Link;

    bool RoutesToTarget(uint8_t byte) const;
    void ForwardToTarget(uint8_t byte, TimePoint complete);
    void FinishTargetTrace(TimePoint time);
    void FinishPendingCommand();
    void Execute(const ParsedCommand& parsed);
    std::string EffectNote(AdapterCommand command) const;
    void Apply(AdapterCommand command, TimePoint time);
    void SetMode(TargetMode mode, TimePoint time, std::string_view cause);
    void Queue(std::span<const uint8_t> bytes, TimePoint produced, std::string_view who, std::string_view description);

    mutable std::mutex mutex_;
    uint64_t bytesSent_ = 0;
    AdapterOptions options_;
    std::unique_ptr<Target> target_;
    CommandParser parser_;
    Record record_;
    Tracer tracer_;

    TimePoint lastReceiveComplete_{};
    TimePoint lastDue_{};
    std::deque<OutgoingByte> outbox_;

    bool supplyOn_ = false;
    bool linesHeld_ = false;
    TargetMode mode_ = TargetMode::Off;
    bool rts_ = false;
    bool rtsRouting_ = false;
    bool cts_ = false;

    // Bytes of the frame the target is receiving and what it noted, traced as one line at its end.
    std::vector<uint8_t> targetFrame_;
    std::string targetNotes_;
};

}  // namespace vantor::sim
