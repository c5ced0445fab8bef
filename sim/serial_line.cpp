#include "vantor_sim/serial_line.h"

#include <algorithm>
#include <cstdio>

#include "vantor_sim/silent_target.h"
#include "vantor_sim/text_format.h"
#include "vantor_sim/uart_receiver.h"

namespace vantor::sim {

namespace {

// Bytes per trace line for bytes that reach a target whose loader is not running; the loader's
// own frames (at most 260 bytes) are traced whole.
constexpr std::size_t UnheardTraceLine = 256;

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
class SerialLine::Link final : public TargetLink {
public:
    // rate: the target's own UART rate when the byte came (0: the line's); its answers to the byte
    // leave at that rate even when the byte made it change.
    Link(SerialLine& line, TimePoint time, uint32_t rate) : line_(line), time_(time), rate_(rate) {}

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
        line_.record_.AddEvent(Event{EventKind::Target, std::string(name), std::string(detail), time_});
        std::string& notes = line_.targetNotes_;
        if (!notes.empty())
            notes += "; ";
        notes += name;
        if (!detail.empty()) {
            notes += ' ';
            notes += detail;
        }
    }

    Duration Shown(Duration processing) const override { return line_.timing_.Processing(processing); }

    bool Answered() const { return !answers_.empty(); }

    void Deliver()
    {
        const LineSettings host = line_.timing_.Line();
        const LineSettings target = line_.TargetLine(rate_);
        const bool ownFraming = line_.target_->KeepsItsFraming();
        const Duration byteTime = ownFraming ? line_.timing_.CharacterTime(target) : line_.timing_.ByteTimeAt(rate_);
        const bool garbled = ownFraming && !HeardAsSent(target, host);
        for (PendingAnswer& answer : answers_) {
            if (garbled) {
                // What the host's UART takes of the loader's characters, dropping those with a
                // framing or parity error; the trace shows what was sent.
                line_.tracer_.Bytes(time_, "target<", answer.bytes, answer.description,
                                    "sent at " + target.Text() + ", the host listens at " + host.Text());
                std::vector<uint8_t> heard;
                for (const HeardCharacter& character : Hear(answer.bytes, target, host))
                    if (!character.error)
                        heard.push_back(character.value);
                answer.bytes = std::move(heard);
                answer.description = "heard garbled by the host";
            }
            line_.Queue(answer.bytes, time_ + line_.timing_.Processing(answer.processing) + answer.delay, byteTime,
                        "target<", answer.description);
        }
        answers_.clear();
    }

private:
    struct PendingAnswer {
        std::vector<uint8_t> bytes;
        Duration processing;
        Duration delay;
        std::string description;
    };

    SerialLine& line_;
    TimePoint time_;
    uint32_t rate_;
    std::vector<PendingAnswer> answers_;
};

SerialLine::SerialLine(WireTiming timing, std::unique_ptr<Target> target, RecordCapacity record)
    : timing_(timing), target_(target ? std::move(target) : std::make_unique<SilentTarget>()), record_(record)
{
}

SerialLine::~SerialLine() = default;

TimePoint SerialLine::Complete(TimePoint arrival)
{
    if (!timing_.IsRealTime())
        return arrival;
    lastReceiveComplete_ = std::max(arrival, lastReceiveComplete_) + timing_.ByteTime();
    return lastReceiveComplete_;
}

void SerialLine::Received(uint8_t byte, TimePoint arrival, TimePoint complete, bool toTarget)
{
    record_.AddByte(ReceivedByte{byte, arrival, complete, toTarget});
}

void SerialLine::ToTarget(uint8_t byte, TimePoint complete)
{
    targetFrame_.push_back(byte);
    // Nothing ends a stream of bytes nobody hears, so it is traced in lines of bounded length.
    if (mode_ != TargetMode::Bootloader) {
        if (targetFrame_.size() >= UnheardTraceLine)
            FinishTargetTrace(complete);
        return;
    }
    // A UART at another rate than the host's sees framing errors, not the byte.
    const uint32_t only = target_->HearsOnlyAt();
    if (only != 0 && only != timing_.Baud()) {
        targetNotes_ = "not heard: the loader listens at " + std::to_string(only) + " baud";
        if (targetFrame_.size() >= UnheardTraceLine)
            FinishTargetTrace(complete);
        return;
    }
    Link link(*this, complete, target_->UartBaud());
    const LineSettings host = timing_.Line();
    const LineSettings target = TargetLine(target_->UartBaud());
    if (!target_->KeepsItsFraming() || HeardAsSent(host, target)) {
        target_->Receive(byte, complete, link);
    } else {
        // The target's UART takes what it samples of the host's character and drops one with a
        // framing or parity error, as a UART that checks its line does.
        std::string heard;
        for (const HeardCharacter& character : Hear(std::span(&byte, 1), host, target)) {
            heard += Text(" %02X%s", character.value, character.error ? " (error, dropped)" : "");
            if (!character.error)
                target_->Receive(character.value, complete, link);
        }
        link.Note("garbled", Text("%02X sent at %s, the target listens at %s; it took%s", byte, host.Text().c_str(),
                                  target.Text().c_str(), heard.empty() ? " nothing" : heard.c_str()));
    }
    if (!target_->InFrame() || link.Answered())
        FinishTargetTrace(complete);
    link.Deliver();
}

LineSettings SerialLine::TargetLine(uint32_t rate) const
{
    LineSettings line;
    line.baud = rate != 0 ? rate : timing_.Line().baud;
    return line;
}

void SerialLine::FinishTargetTrace(TimePoint time)
{
    if (targetFrame_.empty())
        return;
    tracer_.Bytes(time, "host>", targetFrame_, "to target", targetNotes_);
    targetFrame_.clear();
    targetNotes_.clear();
}

void SerialLine::Queue(std::span<const uint8_t> bytes, TimePoint produced, Duration byteTime, std::string_view who,
                       std::string_view description)
{
    tracer_.Bytes(produced, who, bytes, description, "");
    for (const uint8_t byte : bytes) {
        const TimePoint due = std::max(produced, lastDue_) + byteTime;
        outbox_.push_back(OutgoingByte{byte, due});
        lastDue_ = due;
    }
}

std::vector<uint8_t> SerialLine::TakeDue(TimePoint now)
{
    std::vector<uint8_t> due;
    while (!outbox_.empty() && outbox_.front().due <= now) {
        due.push_back(outbox_.front().value);
        outbox_.pop_front();
    }
    bytesSent_ += due.size();
    return due;
}

std::optional<TimePoint> SerialLine::NextDue() const
{
    if (outbox_.empty())
        return std::nullopt;
    return outbox_.front().due;
}

void SerialLine::SetMode(TargetMode mode, TimePoint time, std::string_view cause)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    record_.AddEvent(Event{EventKind::Mode, std::string(ModeName(mode)), std::string(cause), time});
    tracer_.Note(time, "target    " + std::string(ModeName(mode)) + " (" + std::string(cause) + ")");
}

void SerialLine::SetLine(const LineSettings& line, TimePoint time)
{
    if (line == timing_.Line())
        return;
    timing_.SetLine(line);
    const std::string text = timing_.Line().Text();
    record_.AddEvent(Event{EventKind::Line, "line", text, time});
    tracer_.Note(time, "host      line " + text);
}

void SerialLine::LineChanged(EventKind kind, const std::string& name, TimePoint time)
{
    record_.AddEvent(Event{kind, name, {}, time});
    tracer_.Note(time, "host      " + name);
}

}  // namespace vantor::sim
