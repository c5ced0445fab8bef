// The exports of vantor_loader.h.
#include "interface/library_state.h"
#include "vantor_loader.h"

using vantor::CBootloadPort;
using vantor::Guarded;
using vantor::GuardedStoppable;

extern "C" {

VANTOR_API int GetLoaderAbilities_VANTOR(int32_t* abilities, uint32_t* fastestBaud)
{
    if (abilities != nullptr)
        *abilities = 0;
    if (fastestBaud != nullptr)
        *fastestBaud = 0;
    return Guarded("GetLoaderAbilities_VANTOR", {{abilities, "abilities"}, {fastestBaud, "fastest baud rate"}},
                   [&](CBootloadPort& port) {
                       CBootloadPort::LoaderAbilities found;
                       if (!port.GetLoaderAbilities(found))
                           return 0;
                       *abilities = (found.verifiesWrites ? VantorLoaderVerifiesWrites : 0) |
                                    (found.eraseCheck ? VantorLoaderEraseCheck : 0) |
                                    (found.changeBaudRate ? VantorLoaderChangeBaudRate : 0) |
                                    (found.memoryOffset ? VantorLoaderMemoryOffset : 0);
                       *fastestBaud = found.fastestBaud;
                       return 1;
                   });
}

VANTOR_API int GetLoaderReach_VANTOR(uint32_t* end)
{
    if (end != nullptr)
        *end = 0;
    return Guarded("GetLoaderReach_VANTOR", {{end, "reach"}}, [&](CBootloadPort& port) {
        CBootloadPort::LoaderAbilities found;
        if (!port.GetLoaderAbilities(found))
            return 0;
        *end = found.reachEnd;
        return 1;
    });
}

VANTOR_API int ChangeLoaderBaudRate_VANTOR(uint32_t baud)
{
    return GuardedStoppable("ChangeLoaderBaudRate_VANTOR",
                            [&](CBootloadPort& port) { return port.ChangeLoaderBaudRate(baud); });
}

VANTOR_API int EraseCheck_VANTOR(uint32_t address, uint32_t length)
{
    return GuardedStoppable("EraseCheck_VANTOR", [&](CBootloadPort& port) { return port.EraseCheck(address, length); });
}

VANTOR_API int GetFlashSegments_VANTOR(VantorFlashSegments* segments)
{
    if (segments != nullptr)
        *segments = VantorFlashSegments{};
    return Guarded("GetFlashSegments_VANTOR", {{segments, "segments"}}, [&](CBootloadPort& port) {
        CBootloadPort::FlashSegments found;
        if (!port.GetFlashSegments(found))
            return 0;
        *segments = {found.infoStart, found.mainStart, found.infoSegmentSize, found.mainSegmentSize,
                     found.lockedInfoSegment};
        return 1;
    });
}

VANTOR_API int EraseMainOrInfo_VANTOR(uint32_t address)
{
    return GuardedStoppable("EraseMainOrInfo_VANTOR",
                            [&](CBootloadPort& port) { return port.EraseMainOrInfo(address); });
}

}  // extern "C"
