// A limit on how long a run of GLib calls may block: after the given time the cancellable is
// cancelled, so that every call still waiting on it returns at once with an error. The Secret
// Service calls run on the GUI thread, and a service that hangs must not freeze the program.
// Include GLib's headers ahead of any Qt header that defines the "signals" keyword.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantor::settings {

class CallDeadline {
public:
    explicit CallDeadline(std::chrono::milliseconds limit);
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;
    ~CallDeadline();

    GCancellable* cancellable() const { return cancellable_; }

private:
    void Watch(std::chrono::milliseconds limit);

    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watcher_;
};

}  // namespace vantor::settings
