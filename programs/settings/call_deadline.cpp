#include "settings/call_deadline.h"

namespace vantor::settings {

CallDeadline::CallDeadline(std::chrono::milliseconds limit)
    : cancellable_(g_cancellable_new()), watcher_([this, limit] { Watch(limit); })
{
}

CallDeadline::~CallDeadline()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    finished_.notify_one();
    watcher_.join();
    g_object_unref(cancellable_);
}

void CallDeadline::Watch(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
        // g_cancellable_cancel may be called from any thread.
        g_cancellable_cancel(cancellable_);
    }
}

}  // namespace vantor::settings
