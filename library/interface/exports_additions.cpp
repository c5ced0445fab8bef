// The exports of vantor_additions.h.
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

}  // extern "C"
