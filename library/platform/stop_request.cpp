#include "platform/stop_request.h"

#include <atomic>

namespace vantor::platform {

namespace {
// A signal handler may only touch lock-free atomics; a flag that needed a lock could deadlock
// against the interrupted thread.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> stopRequested{false};
}  // namespace

void RequestStop() noexcept
{
    stopRequested.store(true);
}

void ClearStopRequest() noexcept
{
    stopRequested.store(false);
}

bool TakeStopRequest() noexcept
{
    // exchange, not load then store: a request made between the two would be lost.
    return stopRequested.exchange(false);
}

}  // namespace vantor::platform
