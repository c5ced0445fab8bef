#include "platform/platform.h"

namespace vantor::platform {

void Deliver(const VantorWindow* window, uint32_t message, int32_t kind, const void* record)
{
    if (window != nullptr && window->deliver != nullptr)
        window->deliver(window->user, message, kind, record);
}

void DispatchPendingEvents(const VantorWindow* window, int maxEvents)
{
    if (CanDispatch(window))
        window->dispatch(window->user, maxEvents);
}

bool CanDispatch(const VantorWindow* window)
{
    return window != nullptr && window->dispatch != nullptr;
}

}  // namespace vantor::platform
