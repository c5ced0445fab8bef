// Adapter and target control exports.
#include "library_state.h"
#include "vantor.h"

using vantor::CBootloadPort;
using vantor::Guarded;

extern "C" {

VANTOR_API int InitializeAdapter_VANTOR(void)
{
    return Guarded("InitializeAdapter_VANTOR", [](CBootloadPort& port) { return port.InitializeAdapter(); });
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
    return Guarded("InitializeTarget_VANTOR",
                   [&](CBootloadPort& port) { return port.InitializeTarget(powerOffFirst); });
}

VANTOR_API int ResetTarget_VANTOR(void)
{
    return Guarded("ResetTarget_VANTOR", [](CBootloadPort& port) { return port.ResetTarget(); });
}

VANTOR_API int PollTargetSignal_VANTOR(int32_t* signal)
{
    if (signal != nullptr)
        *signal = 0;
    return Guarded("PollTargetSignal_VANTOR", {{signal, "signal"}},
                   [&](CBootloadPort& port) { return port.PollBLTGTSIG(*signal); });
}

}  // extern "C"
