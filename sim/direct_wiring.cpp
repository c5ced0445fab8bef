#include "vantor_sim/direct_wiring.h"

#include <string>

namespace vantor::sim {

std::optional<LineConvention> ParseLineConvention(std::string_view name)
{
    if (name == "ti")
        return LineConvention::TiReference;
    if (name == "ttl")
        return LineConvention::Ttl;
    return std::nullopt;
}

std::string_view LineConventionName(LineConvention convention)
{
    return convention == LineConvention::Ttl ? "ttl" : "ti";
}

std::string LineConventionNames()
{
    return "ti|ttl";
}

// TI's RS-232 reference interface inverts RST/NMI twice (so an asserted DTR, the positive RS-232
// level, gives a high pin) and TEST once; a straight TTL cable's asserted line is a low pin.
bool LineWiring::ResetHigh(bool lineAsserted) const
{
    const bool assertedIsHigh = convention == LineConvention::TiReference;
    return (lineAsserted == assertedIsHigh) != invertReset;
}

bool LineWiring::TestHigh(bool lineAsserted) const
{
    return !lineAsserted != (invertTest != entryOnTck);
}

DirectWiring::DirectWiring(DirectOptions options, std::unique_ptr<Target> target, TimePoint start)
    : wiring_(options.wiring), line_(options.timing, std::move(target), options.record)
{
    // The lines that hold reset high and TEST low: the target runs as powered.
    const bool resetLine = wiring_.ResetHigh(true);
    const bool testLine = !wiring_.TestHigh(true);
    dtr_ = wiring_.swapLines ? testLine : resetLine;
    rts_ = wiring_.swapLines ? resetLine : testLine;
    Target& slot = line_.Slot();
    slot.PowerOn(start);
    if (options.startInLoader) {
        slot.EnterBootloader(start);
        line_.SetMode(TargetMode::Bootloader, start, "powered up in its bootstrap loader");
    } else {
        slot.RunApplication(start);
        line_.SetMode(TargetMode::Application, start, "powered up with reset released");
    }
}

DirectWiring::~DirectWiring() = default;

void DirectWiring::Receive(std::span<const uint8_t> bytes, TimePoint arrival)
{
    std::lock_guard lock(mutex_);
    for (const uint8_t byte : bytes) {
        const TimePoint complete = line_.Complete(arrival);
        line_.Received(byte, arrival, complete, true);
        line_.ToTarget(byte, complete);
    }
}

std::vector<uint8_t> DirectWiring::TakeDue(TimePoint now)
{
    std::lock_guard lock(mutex_);
    return line_.TakeDue(now);
}

std::optional<TimePoint> DirectWiring::NextDue() const
{
    std::lock_guard lock(mutex_);
    return line_.NextDue();
}

std::vector<OutgoingByte> DirectWiring::Outbox() const
{
    std::lock_guard lock(mutex_);
    return line_.Outbox();
}

void DirectWiring::SetRts(bool level, TimePoint time)
{
    std::lock_guard lock(mutex_);
    if (rts_ == level)
        return;
    rts_ = level;
    LineChanged(EventKind::Rts, wiring_.swapLines, level, time);
}

bool DirectWiring::Rts() const
{
    std::lock_guard lock(mutex_);
    return rts_;
}

void DirectWiring::SetDtr(bool level, TimePoint time)
{
    std::lock_guard lock(mutex_);
    if (dtr_ == level)
        return;
    dtr_ = level;
    LineChanged(EventKind::Dtr, !wiring_.swapLines, level, time);
}

bool DirectWiring::Dtr() const
{
    std::lock_guard lock(mutex_);
    return dtr_;
}

void DirectWiring::SetLineSettings(const LineSettings& line, TimePoint time)
{
    std::lock_guard lock(mutex_);
    line_.SetLine(line, time);
}

LineSettings DirectWiring::Line() const
{
    std::lock_guard lock(mutex_);
    return line_.Timing().Line();
}

TargetMode DirectWiring::Mode() const
{
    std::lock_guard lock(mutex_);
    return line_.Mode();
}

bool DirectWiring::ResetPin() const
{
    std::lock_guard lock(mutex_);
    return pins_.Reset();
}

bool DirectWiring::TestPin() const
{
    std::lock_guard lock(mutex_);
    return pins_.Test();
}

void DirectWiring::SetTrace(TraceSink sink)
{
    std::lock_guard lock(mutex_);
    line_.Trace().SetSink(std::move(sink));
}

void DirectWiring::WithTarget(const std::function<void(Target&)>& use)
{
    std::lock_guard lock(mutex_);
    use(line_.Slot());
}

void DirectWiring::LineChanged(EventKind kind, bool drivesReset, bool asserted, TimePoint time)
{
    const std::string line = std::string(kind == EventKind::Rts ? "RTS" : "DTR") + (asserted ? " high" : " low");
    const bool high = drivesReset ? wiring_.ResetHigh(asserted) : wiring_.TestHigh(asserted);
    const std::string pin = std::string(drivesReset ? "RST" : "TEST") + (high ? " high" : " low");
    line_.Recorded().AddEvent(Event{kind, line, pin, time});
    line_.Trace().Note(time, "host      " + line + " (" + pin + ")");
    Apply(drivesReset ? pins_.SetReset(high) : pins_.SetTest(high), time);
}

void DirectWiring::Apply(ResetPins::Effect effect, TimePoint time)
{
    Target& slot = line_.Slot();
    const std::string_view cause = EffectCause(effect);
    switch (effect) {
    case ResetPins::Effect::None: return;
    case ResetPins::Effect::HeldInReset: line_.SetMode(TargetMode::Reset, time, cause); return;
    case ResetPins::Effect::StartsLoader:
        slot.EnterBootloader(time);
        line_.SetMode(TargetMode::Bootloader, time, cause);
        return;
    case ResetPins::Effect::StartsProgram:
        slot.RunApplication(time);
        line_.SetMode(TargetMode::Application, time, cause);
        return;
    }
}

}  // namespace vantor::sim
