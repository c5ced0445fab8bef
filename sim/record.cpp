#include "vantor_sim/record.h"

#include <algorithm>

namespace vantor::sim {

void Record::AddByte(const ReceivedByte& byte)
{
    {
        std::lock_guard lock(mutex_);
        bytes_.push_back(byte);
    }
    changed_.notify_all();
}

void Record::AddEvent(Event event)
{
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    changed_.notify_all();
}

std::vector<ReceivedByte> Record::Bytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::vector<uint8_t> Record::ByteValues() const
{
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> values;
    values.reserve(bytes_.size());
    for (const ReceivedByte& byte : bytes_)
        values.push_back(byte.value);
    return values;
}

std::vector<Event> Record::Events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> Record::EventNames(EventKind kind) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Event& event : events_)
        if (event.kind == kind)
            names.push_back(event.name);
    return names;
}

void Record::Clear()
{
    std::lock_guard lock(mutex_);
    bytes_.clear();
    events_.clear();
}

bool Record::WaitUntil(const Condition& done, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(bytes_, events_); });
}

bool Record::WaitForEvent(EventKind kind, std::string_view name, std::chrono::milliseconds timeout) const
{
    return WaitUntil(
        [&](const std::vector<ReceivedByte>&, const std::vector<Event>& events) {
            return std::any_of(events.begin(), events.end(),
                               [&](const Event& event) { return event.kind == kind && event.name == name; });
        },
        timeout);
}

}  // namespace vantor::sim
