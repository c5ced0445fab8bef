// A target wired straight to the host's serial port, with no adapter: what the host sends goes to
// the target's serial pins, DTR drives its reset line and RTS its TEST line, and it is powered from
// the start. Each modem line reaches its pin through an inverting line receiver, as on TI's
// bootstrap loader interface: an asserted line (pyserial's dtr = True) pulls the pin low.
//
// A pseudo-terminal has no modem lines; there the target can be made to start in its bootstrap
// loader instead (DirectOptions::startInLoader).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "vantor_sim/record.h"
#include "vantor_sim/reset_pins.h"
#include "vantor_sim/serial_device.h"
#include "vantor_sim/serial_line.h"
#include "vantor_sim/target.h"
#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

struct DirectOptions {
    // The line as the model is made; a transport changes it to what the host sets.
    WireTiming timing = WireTiming::Fast();
    // The target comes up running its bootstrap loader rather than its program.
    bool startInLoader = false;
    // How many received bytes and events Recorded() keeps.
    RecordCapacity record;
};

class DirectWiring final : public SerialDevice {
public:
    // target may be null: a SilentTarget is used. The target is powered at start, with both modem
    // lines released (reset high, so it runs; TEST high).
    explicit DirectWiring(DirectOptions options = {}, std::unique_ptr<Target> target = nullptr,
                          TimePoint start = Clock::now());
    ~DirectWiring() override;
    DirectWiring(const DirectWiring&) = delete;
    DirectWiring& operator=(const DirectWiring&) = delete;

    // Every byte goes to the target; only its bootstrap loader listens.
    void Receive(std::span<const uint8_t> bytes, TimePoint arrival) override;
    std::vector<uint8_t> TakeDue(TimePoint now) override;
    std::optional<TimePoint> NextDue() const override;
    std::vector<OutgoingByte> Outbox() const;

    // The lines act whether or not a transport says it carries them.
    void SetModemLinesCarried(bool) override {}
    // RTS asserted pulls TEST low, released lets it rise.
    void SetRts(bool level, TimePoint time) override;
    bool Rts() const override;
    // DTR asserted holds the target in reset, released lets it run.
    void SetDtr(bool level, TimePoint time) override;
    bool Dtr() const override;
    // Nothing drives CTS.
    bool Cts() const override { return false; }

    void SetLineSettings(const LineSettings& line, TimePoint time) override;
    LineSettings Line() const override;

    TargetMode Mode() const;
    bool ResetPin() const;
    bool TestPin() const;

    // Thread-safe on its own; the device writes to it as it works.
    Record& Recorded() { return line_.Recorded(); }
    const Record& Recorded() const { return line_.Recorded(); }

    void SetTrace(TraceSink sink) override;
    void WithTarget(const std::function<void(Target&)>& use) override;

private:
    void Apply(ResetPins::Effect effect, TimePoint time);

    mutable std::mutex mutex_;
    SerialLine line_;
    ResetPins pins_{true, true};
    bool dtr_ = false;
    bool rts_ = false;
};

}  // namespace vantor::sim
