#include "vantor_sim/adapter.h"

#include <algorithm>
#include <string>

#include "vantor_sim/silent_target.h"

namespace vantor::sim {

namespace {

// Bytes per trace line for bytes that reach a target whose loader is not running; the loader's
// own frames (at most 260 bytes) are traced whole.
constexpr std::size_t UnheardTraceLine = 256;

std::string MillisecondsText(std::chrono::milliseconds delay)
{
    return std::to_string(delay.count()) + " ms";
}

}  // namespace

std::string_view ModeName(TargetMode mode)
{
    switch (mode) {
    case TargetMode::Off: return "off";
    case TargetMode::Reset: return "reset";
    case TargetMode::Application: return "application";
    case TargetMode::Bootloader: return "bootloader";
    }
    return "?";
}

// Collects what the target does with one byte, so that the host's frame is traced before the
// answer it causes.
class Adapter::Link final : public TargetLink {
public:
    Link(Adapter& adapter, TimePoint time) : adapter_(adapter), time_(time) {}

    void Answer(std::span<const uint8_t> bytes, Duration processing, std::string_view description) override
    {
        AnswerLate(bytes, processing, Duration::zero(), description);
    }

    void AnswerLate(std::span<const uint8_t> bytes, Duration processing, Duration delay,
                    std::string_view description) override
    {
        answers_.push_back(PendingAnswer{{bytes.begin(), bytes.end()}, processing, delay, std::string(description)});
    }

    void Note(std::string_view name, std::string_view detail) override
    {
        adapter_.record_.AddEvent(Event{EventKind::Target, std::string(name), std::string(detail), time_});
        std::string& notes = adapter_.targetNotes_;
        if (!notes.empty())
            notes += "; ";
        notes += name;
        if (!detail.empty()) {
            notes += ' ';
            notes += detail;
        }
    }

    bool Answered() const { return !answers_.empty(); }

    void Deliver()
    {
        for (const PendingAnswer& answer : answers_)
            adapter_.Queue(answer.bytes, time_ + adapter_.options_.timing.Processing(answer.processing) + answer.delay,
                           "target<", answer.description);
        answers_.clear();
    }

private:
    struct PendingAnswer {
        std::vector<uint8_t> bytes;
        Duration processing;
        Duration delay;
        std::string description;
    };

    Adapter& adapter_;
    TimePoint time_;
    std::vector<PendingAnswer> answers_;
};

Adapter::Adapter(AdapterOptions options, std::unique_ptr<Target> target)
    : options_(options), target_(target ? std::move(target) : std::make_unique<SilentTarget>()), record_(options.record)
{
}

Adapter::~Adapter() = default;

void Adapter::Receive(uint8_t byte, TimePoint arrival)
{
    std::lock_guard lock(mutex_);
    // A UART takes one character at a time: a byte cannot start before the previous one is complete
    // and is complete one character time after it started.
    const TimePoint complete =
        options_.timing.IsRealTime() ? std::max(arrival, lastReceiveComplete_) + options_.timing.ByteTime() : arrival;
    lastReceiveComplete_ = complete;
    // A byte that would go to the target ends the command in progress first, and that command may
    // change where the byte goes ("ABEH" puts the bootstrap loader back into reset).
    if (RoutesToTarget(byte))
        FinishPendingCommand();
    const bool toTarget = RoutesToTarget(byte);
    record_.AddByte(ReceivedByte{byte, arrival, complete, toTarget});
    if (toTarget) {
        ForwardToTarget(byte, complete);
        return;
    }
    FinishTargetTrace(complete);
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
    std::vector<uint8_t> due;
    while (!outbox_.empty() && outbox_.front().due <= now) {
        due.push_back(outbox_.front().value);
        outbox_.pop_front();
    }
    bytesSent_ += due.size();
    return due;
}

uint64_t Adapter::BytesSent() const
{
    std::lock_guard lock(mutex_);
    return bytesSent_;
}

std::optional<TimePoint> Adapter::NextDue() const
{
    std::lock_guard lock(mutex_);
    if (outbox_.empty())
        return std::nullopt;
    return outbox_.front().due;
}

std::vector<OutgoingByte> Adapter::Outbox() const
{
    std::lock_guard lock(mutex_);
    return {outbox_.begin(), outbox_.end()};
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
    const std::string name = level ? "RTS high" : "RTS low";
    record_.AddEvent(Event{EventKind::Rts, name, {}, time});
    tracer_.Note(time, "host      " + name);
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
    return mode_;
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
    return options_;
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
    tracer_.SetSink(std::move(sink));
}

void Adapter::WithTarget(const std::function<void(Target&)>& use)
{
    std::lock_guard lock(mutex_);
    use(*target_);
}

bool Adapter::RoutesToTarget(uint8_t byte) const
{
    // A pseudo-terminal carries no RTS, so bootstrap-loader traffic is told from the adapter's own
    // letters by the protocol: the loader's sync byte and frame headers are 0x80 to 0x8F while every
    // letter command lies below 0x80, and inside a frame any byte is the loader's. A transport that
    // carries RTS lets rts_ decide instead, as a hardware adapter switching its line does.
    if (rtsRouting_)
        return rts_;
    return mode_ == TargetMode::Bootloader && (byte >= 0x80 || target_->InFrame());
}

void Adapter::ForwardToTarget(uint8_t byte, TimePoint complete)
{
    targetFrame_.push_back(byte);
    // With RTS high the line is the target's whatever it runs; only its bootstrap loader listens.
    // Nothing ends such a stream of unheard bytes, so it is traced in lines of bounded length.
    if (mode_ != TargetMode::Bootloader) {
        if (targetFrame_.size() >= UnheardTraceLine)
            FinishTargetTrace(complete);
        return;
    }
    Link link(*this, complete);
    target_->Receive(byte, complete, link);
    if (!target_->InFrame() || link.Answered())
        FinishTargetTrace(complete);
    link.Deliver();
}

void Adapter::FinishTargetTrace(TimePoint time)
{
    if (targetFrame_.empty())
        return;
    tracer_.Bytes(time, "host>", targetFrame_, "to target", targetNotes_);
    targetFrame_.clear();
    targetNotes_.clear();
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
        record_.AddEvent(Event{EventKind::Unknown, "unknown", hex, parsed.time});
        tracer_.Bytes(parsed.time, "host>", parsed.bytes, "unknown", "");
        return;
    }
    const AdapterCommandInfo& info = Describe(*parsed.command);
    std::string detail(info.meaning);
    const std::string note = EffectNote(*parsed.command);
    if (!note.empty())
        detail += " (" + note + ")";
    // The command is recorded and traced before what it causes.
    record_.AddEvent(Event{EventKind::Command, std::string(info.text), detail, parsed.time});
    tracer_.Bytes(parsed.time, "host>", parsed.bytes, info.text, detail);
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
        target_->PowerOff(time);
        SetMode(TargetMode::Off, time, "supply off");
        return;
    case AdapterCommand::SupplyOn:
        if (supplyOn_)
            return;
        supplyOn_ = true;
        target_->PowerOn(time);
        if (linesHeld_) {
            SetMode(TargetMode::Reset, time, "power-up with reset held");
        } else {
            target_->RunApplication(time);
            SetMode(TargetMode::Application, time, "power-up with lines released");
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
        Queue(answer, time + options_.answerDelay, "adapter<", description);
        return;
    }
    case AdapterCommand::ReleaseLines:
        if (!linesHeld_)
            return;
        linesHeld_ = false;
        if (supplyOn_ && mode_ == TargetMode::Reset) {
            target_->RunApplication(time);
            SetMode(TargetMode::Application, time, "reset released with test low");
        }
        return;
    case AdapterCommand::HoldForEntry:
    case AdapterCommand::HoldForReset:
        linesHeld_ = true;
        if (supplyOn_)
            SetMode(TargetMode::Reset, time, "reset held");
        return;
    case AdapterCommand::EntrySequence:
        if (!linesHeld_ || !supplyOn_)
            return;
        // The pattern ends with reset high and test low: the lines rest as if released.
        linesHeld_ = false;
        target_->EnterBootloader(time);
        SetMode(TargetMode::Bootloader, time, "entry sequence");
        return;
    case AdapterCommand::ReleaseReset:
        if (!linesHeld_)
            return;
        linesHeld_ = false;
        if (supplyOn_) {
            target_->RunApplication(time);
            SetMode(TargetMode::Application, time, "reset released with test low");
        }
        return;
    case AdapterCommand::SampleSignal: cts_ = options_.targetSignal == 0; return;
    }
}

void Adapter::SetMode(TargetMode mode, TimePoint time, std::string_view cause)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    record_.AddEvent(Event{EventKind::Mode, std::string(ModeName(mode)), std::string(cause), time});
    tracer_.Note(time, "target    " + std::string(ModeName(mode)) + " (" + std::string(cause) + ")");
}

void Adapter::Queue(std::span<const uint8_t> bytes, TimePoint produced, std::string_view who,
                    std::string_view description)
{
    tracer_.Bytes(produced, who, bytes, description, "");
    const Duration byteTime = options_.timing.ByteTime();
    // One transmitter: an answer waits for the line to be free, then each byte takes a character time.
    for (const uint8_t byte : bytes) {
        const TimePoint due = std::max(produced, lastDue_) + byteTime;
        outbox_.push_back(OutgoingByte{byte, due});
        lastDue_ = due;
    }
}

}  // namespace vantor::sim
