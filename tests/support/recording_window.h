// A VantorWindow that records every notification as a readable line, and a time source that
// skips the library's fixed pauses while recording them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "vantor.h"

namespace vantor::test {

// One delivered notification, written as text so sequences compare in one assertion:
//   text:1:""   text:0:"Powering down target"   log:1:"."   progress:201:15
struct RecordingWindow {
    RecordingWindow();

    VantorWindow window{};
    std::vector<std::string> events;
    std::vector<std::string> messageBoxes;  // "caption|text"
    std::vector<uint32_t> messages;         // message number of each delivery
    int dispatchCalls = 0;

    void Clear()
    {
        events.clear();
        messageBoxes.clear();
        messages.clear();
    }
    // Only the events of one kind prefix ("text:", "log:", "progress:").
    std::vector<std::string> Only(const std::string& prefix) const;
};

// The lines RecordingWindow records, for building the lists a test expects.
inline std::string Text(int endOfLine, const std::string& text)
{
    return "text:" + std::to_string(endOfLine) + ":\"" + text + "\"";
}

inline std::string Log(int source, const std::string& text)
{
    return "log:" + std::to_string(source) + ":\"" + text + "\"";
}

// A progress record; a range other than 100 is written after the position.
inline std::string Progress(int operation, int position, int range = 100)
{
    return "progress:" + std::to_string(operation) + ":" + std::to_string(position) +
           (range == 100 ? "" : "/" + std::to_string(range));
}

// The log line that reports each serial write.
inline const std::string Dot = Log(NotifyLogHost, ".");

// Real time plus the sum of the pauses that were asked for but skipped.
class SkippingTime final : public platform::TimeSource {
public:
    SkippingTime() { platform::SetTimeSource(this); }
    ~SkippingTime() override { platform::SetTimeSource(nullptr); }
    SkippingTime(const SkippingTime&) = delete;
    SkippingTime& operator=(const SkippingTime&) = delete;

    platform::Clock::time_point Now() override { return platform::Clock::now() + skipped_; }
    void Sleep(std::chrono::milliseconds duration) override
    {
        sleeps.push_back(static_cast<int>(duration.count()));
        skipped_ += duration;
    }
    int TotalSleptMs() const;

    std::vector<int> sleeps;

private:
    platform::Clock::duration skipped_{};
};

}  // namespace vantor::test
