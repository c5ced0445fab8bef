#include "vantor_sim/direct_wiring.h"

#include <string>

namespace vantor::sim {

DirectWiring::DirectWiring(DirectOptions options, std::unique_ptr<Target> target, TimePoint start)
    : line_(options.timing, std::move(target), options.record)
{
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
    line_.LineChanged(EventKind::Rts, level ? "RTS high" : "RTS low", time);
    Apply(pins_.SetTest(!level), time);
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
    line_.LineChanged(EventKind::Dtr, level ? "DTR high" : "DTR low", time);
    Apply(pins_.SetReset(!level), time);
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
