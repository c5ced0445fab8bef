#include "vantor_sim/adapter.h"

#include <string>

namespace vantor::sim {

namespace {

std::string MillisecondsText(std::chrono::milliseconds delay)
{
    return std::to_string(delay.count()) + " ms";
}

}  // namespace

Adapter::Adapter(AdapterOptions options, std::unique_ptr<Target> target)
    : options_(options), line_(options.timing, std::move(target), options.record)
{
}

Adapter::~Adapter() = default;

void Adapter::Receive(uint8_t byte, TimePoint arrival)
{
    std::lock_guard lock(mutex_);
    const TimePoint complete = line_.Complete(arrival);
    // A byte that would go to the target ends the command in progress first, and that command may
    // change where the byte goes ("ABEH" puts the bootstrap loader back into reset).
    if (RoutesToTarget(byte))
        FinishPendingCommand();
    const bool toTarget = RoutesToTarget(byte);
    line_.Received(byte, arrival, complete, toTarget);
    if (toTarget) {
        line_.ToTarget(byte, complete);
        return;
    }
    line_.FinishTargetTrace(complete);
    std::vector<ParsedCommand> parsed;
    parser_.Feed(byte, complete, parsed);
    for (const ParsedCommand& command : parsed)
        Execute(command);
}

void Adapter::Receive(std::span<const uint8_t> bytes, TimePoint arrival)
{
    for (const uint8_t byte : bytes)
        Receive(byte, arrival);
}

std::vector<uint8_t> Adapter::TakeDue(TimePoint now)
{
    std::lock_guard lock(mutex_);
    return line_.TakeDue(now);
}

uint64_t Adapter::BytesSent() const
{
    std::lock_guard lock(mutex_);
    return line_.BytesSent();
}

std::optional<TimePoint> Adapter::NextDue() const
{
    std::lock_guard lock(mutex_);
    return line_.NextDue();
}

std::vector<OutgoingByte> Adapter::Outbox() const
{
    std::lock_guard lock(mutex_);
    return line_.Outbox();
}

void Adapter::SetRts(bool level, TimePoint time)
{
    std::lock_guard lock(mutex_);
    if (rts_ == level)
        return;
    rts_ = level;
    // The interpreter loses the line: a command waiting for its next byte ends here.
    if (rtsRouting_ && level)
        FinishPendingCommand();
    line_.LineChanged(EventKind::Rts, level ? "RTS high" : "RTS low", time);
}

bool Adapter::Rts() const
{
    std::lock_guard lock(mutex_);
    return rts_;
}

void Adapter::SetRtsRouting(bool enabled)
{
    std::lock_guard lock(mutex_);
    rtsRouting_ = enabled;
}

void Adapter::SetDtr(bool level, TimePoint time)
{
    std::lock_guard lock(mutex_);
    if (dtr_ == level)
        return;
    dtr_ = level;
    line_.LineChanged(EventKind::Dtr, level ? "DTR high" : "DTR low", time);
}

bool Adapter::Dtr() const
{
    std::lock_guard lock(mutex_);
    return dtr_;
}

void Adapter::SetLineSettings(const LineSettings& line, TimePoint time)
{
    std::lock_guard lock(mutex_);
    line_.SetLine(line, time);
}

LineSettings Adapter::Line() const
{
    std::lock_guard lock(mutex_);
    return line_.Timing().Line();
}

bool Adapter::Cts() const
{
    std::lock_guard lock(mutex_);
    return cts_;
}

bool Adapter::SupplyOn() const
{
    std::lock_guard lock(mutex_);
    return supplyOn_;
}

bool Adapter::LinesHeld() const
{
    std::lock_guard lock(mutex_);
    return linesHeld_;
}

TargetMode Adapter::Mode() const
{
    std::lock_guard lock(mutex_);
    return line_.Mode();
}

std::vector<uint8_t> Adapter::PendingCommand() const
{
    std::lock_guard lock(mutex_);
    const std::span<const uint8_t> pending = parser_.Pending();
    return {pending.begin(), pending.end()};
}

AdapterOptions Adapter::Options() const
{
    std::lock_guard lock(mutex_);
    AdapterOptions options = options_;
    options.timing = line_.Timing();
    return options;
}

void Adapter::SetIdentity(const AdapterIdentity& identity)
{
    std::lock_guard lock(mutex_);
    options_.identity = identity;
}

void Adapter::SetFault(IdentificationFault fault)
{
    std::lock_guard lock(mutex_);
    options_.fault = fault;
}

void Adapter::SetAnswerDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    options_.answerDelay = delay;
}

void Adapter::SetTargetSignal(int signal)
{
    std::lock_guard lock(mutex_);
    options_.targetSignal = signal;
}

void Adapter::SetTrace(TraceSink sink)
{
    std::lock_guard lock(mutex_);
    line_.Trace().SetSink(std::move(sink));
}

void Adapter::WithTarget(const std::function<void(Target&)>& use)
{
    std::lock_guard lock(mutex_);
    use(line_.Slot());
}

bool Adapter::RoutesToTarget(uint8_t byte)
{
    // A pseudo-terminal carries no RTS, so bootstrap-loader traffic is told from the adapter's own
    // letters by the protocol: the loader's sync byte and frame headers are 0x80 to 0x8F while every
    // letter command lies below 0x80, and inside a frame any byte is the loader's. A transport that
    // carries RTS lets rts_ decide instead, as a hardware adapter switching its line does.
    if (rtsRouting_)
        return rts_;
    // With RTS high the line is the target's whatever it runs; only its bootstrap loader listens.
    return line_.Mode() == TargetMode::Bootloader && (byte >= 0x80 || line_.Slot().InFrame());
}

void Adapter::FinishPendingCommand()
{
    std::vector<ParsedCommand> parsed;
    parser_.Finish(parsed);
    for (const ParsedCommand& command : parsed)
        Execute(command);
}

void Adapter::Execute(const ParsedCommand& parsed)
{
    if (!parsed.command) {
        const std::string hex = HexBytes(parsed.bytes);
        line_.Recorded().AddEvent(Event{EventKind::Unknown, "unknown", hex, parsed.time});
        line_.Trace().Bytes(parsed.time, "host>", parsed.bytes, "unknown", "");
        return;
    }
    const AdapterCommandInfo& info = Describe(*parsed.command);
    std::string detail(info.meaning);
    const std::string note = EffectNote(*parsed.command);
    if (!note.empty())
        detail += " (" + note + ")";
    // The command is recorded and traced before what it causes.
    line_.Recorded().AddEvent(Event{EventKind::Command, std::string(info.text), detail, parsed.time});
    line_.Trace().Bytes(parsed.time, "host>", parsed.bytes, info.text, detail);
    Apply(*parsed.command, parsed.time);
}

std::string Adapter::EffectNote(AdapterCommand command) const
{
    switch (command) {
    case AdapterCommand::SupplyOff: return supplyOn_ ? "" : "already off";
    case AdapterCommand::SupplyOn: return supplyOn_ ? "already on" : "";
    case AdapterCommand::EntrySequence:
        if (!linesHeld_)
            return "no effect: lines not held";
        return supplyOn_ ? "" : "no effect: target not supplied";
    case AdapterCommand::ReleaseReset: return linesHeld_ ? "" : "no effect: reset not held";
    case AdapterCommand::SampleSignal:
        return "signal " + std::to_string(options_.targetSignal) +
               (options_.targetSignal == 0 ? ", CTS active" : ", CTS inactive");
    default: return "";
    }
}

void Adapter::Apply(AdapterCommand command, TimePoint time)
{
    switch (command) {
    case AdapterCommand::SupplyOff:
        if (!supplyOn_)
            return;
        supplyOn_ = false;
        line_.Slot().PowerOff(time);
        line_.SetMode(TargetMode::Off, time, "supply off");
        return;
    case AdapterCommand::SupplyOn:
        if (supplyOn_)
            return;
        supplyOn_ = true;
        line_.Slot().PowerOn(time);
        if (linesHeld_) {
            line_.SetMode(TargetMode::Reset, time, "power-up with reset held");
        } else {
            line_.Slot().RunApplication(time);
            line_.SetMode(TargetMode::Application, time, "power-up with lines released");
        }
        return;
    case AdapterCommand::Enable:
    case AdapterCommand::IdentifyDone: return;
    case AdapterCommand::Identify: {
        const std::vector<uint8_t> answer = IdentificationAnswer(options_.identity, options_.fault);
        if (answer.empty())
            return;
        const AdapterIdentity& id = options_.identity;
        std::string description = "identification v" + std::to_string(id.versionMajor) + "." +
                                  std::to_string(id.versionMinor) + " serial " + std::to_string(id.serialNumber);
        if (options_.fault != IdentificationFault::None)
            description += " (fault " + std::string(FaultName(options_.fault)) + ")";
        if (options_.answerDelay.count() > 0)
            description += " after " + MillisecondsText(options_.answerDelay);
        Queue(answer, time + options_.answerDelay, description);
        return;
    }
    case AdapterCommand::ReleaseLines:
        if (!linesHeld_)
            return;
        linesHeld_ = false;
        if (supplyOn_ && line_.Mode() == TargetMode::Reset) {
            line_.Slot().RunApplication(time);
            line_.SetMode(TargetMode::Application, time, "reset released with test low");
        }
        return;
    case AdapterCommand::HoldForEntry:
    case AdapterCommand::HoldForReset:
        linesHeld_ = true;
        if (supplyOn_)
            line_.SetMode(TargetMode::Reset, time, "reset held");
        return;
    case AdapterCommand::EntrySequence:
        if (!linesHeld_ || !supplyOn_)
            return;
        // The pattern ends with reset high and test low: the lines rest as if released.
        linesHeld_ = false;
        line_.Slot().EnterBootloader(time);
        line_.SetMode(TargetMode::Bootloader, time, "entry sequence");
        return;
    case AdapterCommand::ReleaseReset:
        if (!linesHeld_)
            return;
        linesHeld_ = false;
        if (supplyOn_) {
            line_.Slot().RunApplication(time);
            line_.SetMode(TargetMode::Application, time, "reset released with test low");
        }
        return;
    case AdapterCommand::SampleSignal: cts_ = options_.targetSignal == 0; return;
    }
}

void Adapter::Queue(std::span<const uint8_t> bytes, TimePoint produced, std::string_view description)
{
    line_.Queue(bytes, produced, line_.Timing().ByteTime(), "adapter<", description);
}

}  // namespace vantor::sim
