#include "support/recording_window.h"

#include <numeric>

namespace vantor::test {

namespace {

void Deliver(void* user, uint32_t message, int32_t kind, const void* record)
{
    auto* self = static_cast<RecordingWindow*>(user);
    self->messages.push_back(message);
    switch (kind) {
    case NotifyText: {
        const auto* r = static_cast<const NotifyTextRecord*>(record);
        self->events.push_back(Text(r->endOfLine, r->text));
        break;
    }
    case NotifyLog: {
        const auto* r = static_cast<const NotifyLogRecord*>(record);
        self->events.push_back(Log(r->source, r->text));
        break;
    }
    case NotifyProgress: {
        const auto* r = static_cast<const NotifyProgressRecord*>(record);
        self->events.push_back(Progress(r->operation, r->position, r->range));
        break;
    }
    default: self->events.push_back("kind:" + std::to_string(kind));
    }
}

int Dispatch(void* user, int /*maxEvents*/)
{
    ++static_cast<RecordingWindow*>(user)->dispatchCalls;
    return 0;
}

void MessageBox(void* user, const char* caption, const char* text)
{
    static_cast<RecordingWindow*>(user)->messageBoxes.push_back(std::string(caption) + "|" + text);
}

}  // namespace

RecordingWindow::RecordingWindow()
{
    window.deliver = Deliver;
    window.dispatch = Dispatch;
    window.message_box = MessageBox;
    window.user = this;
}

std::vector<std::string> RecordingWindow::Only(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

int SkippingTime::TotalSleptMs() const
{
    return std::accumulate(sleeps.begin(), sleeps.end(), 0);
}

}  // namespace vantor::test
