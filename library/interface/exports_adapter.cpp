// Adapter and target control exports.
#include "interface/library_state.h"
#include "vantor.h"

using vantor::CBootloadPort;
using vantor::Guarded;
using vantor::GuardedStoppable;

extern "C" {

VANTOR_API int InitializeAdapter_VANTOR(void)
{
    return GuardedStoppable("InitializeAdapter_VANTOR", [](CBootloadPort& port) { return port.InitializeAdapter(); });
}

VANTOR_API int GetAdapterInfo_VANTOR(uint16_t* version, uint32_t* serialNumber)
{
    if (version != nullptr)
        *version = 0;
    if (serialNumber != nullptr)
        *serialNumber = 0;
    return Guarded("GetAdapterInfo_VANTOR", {{version, "version"}, {serialNumber, "serial number"}},
                   [&](CBootloadPort& port) { return port.GetAdapterInfo(*version, *serialNumber); });
}

VANTOR_API int InitializeTarget_VANTOR(int32_t powerOffFirst)
{
    return GuardedStoppable("InitializeTarget_VANTOR",
                            [&](CBootloadPort& port) { return port.InitializeTarget(powerOffFirst); });
}

VANTOR_API int ResetTarget_VANTOR(void)
{
    return GuardedStoppable("ResetTarget_VANTOR", [](CBootloadPort& port) { return port.ResetTarget(); });
}

VANTOR_API int PollTargetSignal_VANTOR(int32_t* signal)
{
    if (signal != nullptr)
        *signal = 0;
    return GuardedStoppable("PollTargetSignal_VANTOR", {{signal, "signal"}},
                            [&](CBootloadPort& port) { return port.PollBLTGTSIG(*signal); });
}

}  // extern "C"
