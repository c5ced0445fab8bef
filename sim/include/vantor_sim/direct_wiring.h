// A target wired straight to the host's serial port, with no adapter: what the host sends goes to
// the target's serial pins, one modem line drives its reset pin (RST/NMI) and the other its TEST
// pin, and it is powered from the start.
//
// How a line reaches its pin depends on the cable (LineWiring). TI's RS-232 reference interface,
// the default, passes RST/NMI through two inverting stages and TEST through one: DTR asserted
// (pyserial's dtr = True) leaves reset high, RTS asserted pulls TEST low. A USB-to-TTL cable wired
// straight pulls each pin low while its line is asserted. Either line can be inverted once more,
// and the two can be swapped, for any other cable.
//
// A pseudo-terminal has no modem lines; there the target can be made to start in its bootstrap
// loader instead (DirectOptions::startInLoader).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor_sim/record.h"
#include "vantor_sim/reset_pins.h"
#include "vantor_sim/serial_device.h"
#include "vantor_sim/serial_line.h"
#include "vantor_sim/target.h"
#include "vantor_sim/wire_timing.h"

namespace vantor::sim {

// What an asserted line does to its pin before any inversion of the options.
enum class LineConvention {
    TiReference,  // DTR asserted: RST high; RTS asserted: TEST low
    Ttl,          // either line asserted: its pin low
};

// "ti" or "ttl"; nullopt for anything else.
std::optional<LineConvention> ParseLineConvention(std::string_view name);
std::string_view LineConventionName(LineConvention convention);
// "ti|ttl", for help texts and messages.
std::string LineConventionNames();

struct LineWiring {
    LineConvention convention = LineConvention::TiReference;
    bool invertReset = false;  // one more inverter on the reset pin's line
    bool invertTest = false;   // one more inverter on the TEST pin's line
    bool swapLines = false;    // RTS drives reset and DTR drives TEST
    // Parts with dedicated JTAG pins take the entry pattern on TCK, the other way round (TI's
    // bootloader user's guide SLAU319, section 1.3.1.2): TCK falls twice while reset is low and is
    // low when reset rises. The model keeps one rule and sees TCK through an inverter.
    bool entryOnTck = false;

    // The level of the reset or TEST pin that the line in that state gives.
    bool ResetHigh(bool lineAsserted) const;
    bool TestHigh(bool lineAsserted) const;
};

struct DirectOptions {
    // The line as the model is made; a transport changes it to what the host sets.
    WireTiming timing = WireTiming::Fast();
    // The target comes up running its bootstrap loader rather than its program.
    bool startInLoader = false;
    // How many received bytes and events Recorded() keeps.
    RecordCapacity record;
    LineWiring wiring;
};

class DirectWiring final : public SerialDevice {
public:
    // target may be null: a SilentTarget is used. The target is powered at start and runs (or
    // runs its loader): the model's lines start in the states that hold reset high and TEST low
    // through the wiring (with TI's interface both asserted, as a port opened by pyserial).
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
    // Each change is recorded as an EventKind::Rts or EventKind::Dtr event named after the line
    // ("RTS high") whose detail is the level of the pin it drives ("TEST low", "RST high").
    void SetRts(bool level, TimePoint time) override;
    bool Rts() const override;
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
    // Records the line and the level of the pin it drives (the reset pin when drivesReset), and
    // acts on what that starts.
    void LineChanged(EventKind kind, bool drivesReset, bool asserted, TimePoint time);
    void Apply(ResetPins::Effect effect, TimePoint time);

    mutable std::mutex mutex_;
    const LineWiring wiring_;
    SerialLine line_;
    ResetPins pins_{true, false};
    bool dtr_ = false;
    bool rts_ = false;
};

}  // namespace vantor::sim
