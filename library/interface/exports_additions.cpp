// The exports of vantor_additions.h.
#include "interface/library_state.h"
#include "platform/stop_request.h"
#include "vantor_additions.h"

extern "C" {

VANTOR_API void RequestStop_VANTOR(void)
{
    vantor::platform::RequestStop();
}

VANTOR_API void ClearStop_VANTOR(void)
{
    vantor::platform::ClearStopRequest();
}

VANTOR_API int MassEraseCompletely_VANTOR(void)
{
    return vantor::GuardedStoppable("MassEraseCompletely_VANTOR",
                                    [](vantor::CBootloadPort& port) { return port.MassEraseCompletely(); });
}

VANTOR_API int32_t GetLastErrorKind_VANTOR(void)
{
    // As GetLastError_VANTOR: a refused caller reads its own refusal, also while the call that
    // refused it still runs.
    if (vantor::LibraryState::RefusedExport() != nullptr)
        return VantorFailureBusy;
    return vantor::OneCallAtATime([] { return vantor::LibraryState::Instance().LastErrorKind(); },
                                  [] { return static_cast<int32_t>(VantorFailureBusy); });
}

}  // extern "C"
