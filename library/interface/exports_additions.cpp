// The exports of vantor_additions.h.
#include "library_state.h"
#include "stop_request.h"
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

}  // extern "C"
