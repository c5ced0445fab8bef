// The bootloader adapter as a device model, driven byte by byte against a clock. The host's bytes
// go in with Receive; answers come out of an outbox, each byte with the time it may leave the
// adapter. Behind the adapter sits a Target (a silent one unless another is given).
//
// Every public method locks, so a transport thread may drive the adapter while a test thread reads
// its state or changes its settings.
#pragma once

#include <chrono>
#include <cstdint>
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
#include "vantor_sim/serial_device.h"
#include "vantor_sim/serial_line.h"
#include "vantor_sim/target.h"
#include "vantor_sim/trace.h"
#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

struct AdapterOptions {
    // The line as the model is made; a transport changes it to what the host sets.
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

class Adapter : public SerialDevice {
public:
    // target may be null: a SilentTarget is used.
    explicit Adapter(AdapterOptions options = {}, std::unique_ptr<Target> target = nullptr);
    ~Adapter() override;
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    // One byte from the host, handed over at arrival. Bytes must come in order with arrival times
    // that do not go back.
    void Receive(uint8_t byte, TimePoint arrival);
    // Several bytes that arrived together (one read of the transport).
    void Receive(std::span<const uint8_t> bytes, TimePoint arrival) override;

    // Removes and returns the answer bytes due by now, in order.
    std::vector<uint8_t> TakeDue(TimePoint now) override;
    // Due time of the next answer byte, nothing when the outbox is empty.
    std::optional<TimePoint> NextDue() const override;
    // The outbox as it stands, without taking anything.
    std::vector<OutgoingByte> Outbox() const;
    // Answer bytes handed to the transport so far, for benchmarks that add up the wire's load.
    uint64_t BytesSent() const;

    // The host's RTS line, where a transport carries it (a pseudo-terminal does not).
    void SetRts(bool level, TimePoint time) override;
    bool Rts() const override;
    // Set by a transport that carries RTS: from then on RTS switches the host's line as it does in
    // a real adapter, high to the target, low to the adapter's own interpreter.
    void SetRtsRouting(bool enabled);
    void SetModemLinesCarried(bool carried) override { SetRtsRouting(carried); }
    // DTR goes nowhere on the adapter; it is recorded (EventKind::Dtr) for tests.
    void SetDtr(bool level, TimePoint time) override;
    bool Dtr() const override;
    // The CTS line the adapter drives: true = active. Set by "V" from the target signal.
    bool Cts() const override;

    // The host's framing and rate; in real time they time every byte both ways.
    void SetLineSettings(const LineSettings& line, TimePoint time) override;
    LineSettings Line() const override;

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
    Record& Recorded() { return line_.Recorded(); }
    const Record& Recorded() const { return line_.Recorded(); }

    // Trace lines go to sink (empty: no trace). Set it before a transport starts.
    void SetTrace(TraceSink sink) override;

    // Runs use with the target while the adapter is locked, for looking into the target model.
    void WithTarget(const std::function<void(Target&)>& use) override;

private:
    bool RoutesToTarget(uint8_t byte);
    void FinishPendingCommand();
    void Execute(const ParsedCommand& parsed);
    std::string EffectNote(AdapterCommand command) const;
    void Apply(AdapterCommand command, TimePoint time);
    void Queue(std::span<const uint8_t> bytes, TimePoint produced, std::string_view description);

    mutable std::mutex mutex_;
    AdapterOptions options_;
    SerialLine line_;
    CommandParser parser_;

    bool supplyOn_ = false;
    bool linesHeld_ = false;
    bool rts_ = false;
    bool rtsRouting_ = false;
    bool dtr_ = false;
    bool cts_ = false;
};

}  // namespace vantor::sim
