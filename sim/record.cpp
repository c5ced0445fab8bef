#include "vantor_sim/record.h"

#include <algorithm>

namespace vantor::sim {

Record::Record(RecordCapacity capacity) : capacity_(capacity) {}

void Record::AddByte(const ReceivedByte& byte)
{
    {
        std::lock_guard lock(mutex_);
        ++counts_.bytes;
        if (byte.toTarget)
            ++counts_.targetBytes;
        if (capacity_.bytes == 0)
            return;
        if (bytes_.size() >= capacity_.bytes)
            bytes_.pop_front();
        bytes_.push_back(byte);
    }
    changed_.notify_all();
}

void Record::AddEvent(Event event)
{
    {
        std::lock_guard lock(mutex_);
        ++counts_.events;
        if (capacity_.events == 0)
            return;
        if (events_.size() >= capacity_.events)
            events_.pop_front();
        events_.push_back(std::move(event));
    }
    changed_.notify_all();
}

std::vector<ReceivedByte> Record::Bytes() const
{
    std::lock_guard lock(mutex_);
    return {bytes_.begin(), bytes_.end()};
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
    return {events_.begin(), events_.end()};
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

RecordCounts Record::Counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

void Record::Clear()
{
    std::lock_guard lock(mutex_);
    // Swapped out rather than cleared: a deque keeps its blocks, and a window that once held a
    // long job should give that memory back.
    std::deque<ReceivedByte>().swap(bytes_);
    std::deque<Event>().swap(events_);
    counts_ = {};
}

bool Record::WaitUntil(const Condition& done, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(bytes_, events_); });
}

bool Record::WaitForCount(uint64_t RecordCounts::*which, uint64_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return counts_.*which >= count; });
}

bool Record::WaitForBytes(uint64_t count, std::chrono::milliseconds timeout) const
{
    return WaitForCount(&RecordCounts::bytes, count, timeout);
}

bool Record::WaitForTargetBytes(uint64_t count, std::chrono::milliseconds timeout) const
{
    return WaitForCount(&RecordCounts::targetBytes, count, timeout);
}

bool Record::WaitForEvent(EventKind kind, std::string_view name, std::chrono::milliseconds timeout) const
{
    return WaitUntil(
        [&](const std::deque<ReceivedByte>&, const std::deque<Event>& events) {
            return std::any_of(events.begin(), events.end(),
                               [&](const Event& event) { return event.kind == kind && event.name == name; });
        },
        timeout);
}

}  // namespace vantor::sim
