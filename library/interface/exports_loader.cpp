// The exports of vantor_loader.h.
#include <algorithm>
#include <string>

#include "interface/library_state.h"
#include "platform/format.h"
#include "vantor_loader.h"

using vantor::CatchAll;
using vantor::CBootloadPort;
using vantor::Exclusive;
using vantor::Guarded;
using vantor::GuardedStoppable;
using vantor::LibraryState;
using vantor::LoaderFamily;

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

VANTOR_API int SetLoaderFamily_VANTOR(int32_t family)
{
    return Exclusive("SetLoaderFamily_VANTOR", 0, [&] {
        return CatchAll([&] {
            LibraryState& state = LibraryState::Instance();
            const LoaderFamily* chosen = nullptr;
            switch (family) {
            case VantorLoaderFamilyRom: chosen = &vantor::RomLoaderFamily; break;
            case VantorLoaderFamilyFlash5xx: chosen = &vantor::Flash5xxLoaderFamily; break;
            case VantorLoaderFamilyFram: chosen = &vantor::FramLoaderFamily; break;
            case VantorLoaderFamilyAutomatic:
                state.SetLastError(
                    VantorFailureUsage,
                    "SetLoaderFamily_VANTOR(): automatic choice of the loader family is not available yet");
                return 0;
            default:
                state.SetLastError(VantorFailureUsage,
                                   vantor::Format("SetLoaderFamily_VANTOR() called with an unknown loader family %ld",
                                                  static_cast<long>(family)));
                return 0;
            }
            state.LoaderFamilyChoice() = family;
            state.ChosenLoaderFamily() = chosen;
            if (CBootloadPort* port = state.Port())
                port->SetLoaderFamily(*chosen);
            return 1;
        });
    });
}

VANTOR_API int GetLoaderFamily_VANTOR(int32_t* family)
{
    return Exclusive("GetLoaderFamily_VANTOR", 0, [&] {
        LibraryState& state = LibraryState::Instance();
        if (family == nullptr) {
            state.SetLastError(VantorFailureUsage, "GetLoaderFamily_VANTOR() called with a NULL family");
            return 0;
        }
        *family = state.LoaderFamilyChoice();
        return 1;
    });
}

}  // extern "C"

namespace {

// The additions whose work is still to come: a clear refusal, nothing sent.
int NotBuiltYet(const char* exportName)
{
    return Exclusive(exportName, 0, [&] {
        LibraryState::Instance().SetLastError(VantorFailureUsage, std::string(exportName) + "() is not built yet");
        return 0;
    });
}

}  // namespace

extern "C" {

VANTOR_API int GetFoundLoaderFamily_VANTOR(int32_t* family)
{
    if (family != nullptr)
        *family = VantorLoaderFamilyAutomatic;
    return NotBuiltYet("GetFoundLoaderFamily_VANTOR");
}

VANTOR_API int GetLoaderVersionBytes_VANTOR(uint8_t version[4])
{
    if (version != nullptr)
        std::fill_n(version, 4, uint8_t{0});
    return NotBuiltYet("GetLoaderVersionBytes_VANTOR");
}

VANTOR_API int GetDeviceId_VANTOR(uint32_t* id)
{
    if (id != nullptr)
        *id = 0;
    return NotBuiltYet("GetDeviceId_VANTOR");
}

VANTOR_API int WriteFast_VANTOR(uint32_t /*address*/, uint32_t /*length*/, const uint8_t* /*data*/)
{
    return NotBuiltYet("WriteFast_VANTOR");
}

VANTOR_API int CrcCheck_VANTOR(uint32_t /*address*/, uint32_t /*length*/, uint16_t* crc)
{
    if (crc != nullptr)
        *crc = 0;
    return NotBuiltYet("CrcCheck_VANTOR");
}

VANTOR_API int HostCrc16_VANTOR(const uint8_t* /*data*/, uint32_t /*length*/, uint16_t* crc)
{
    if (crc != nullptr)
        *crc = 0;
    return NotBuiltYet("HostCrc16_VANTOR");
}

VANTOR_API int SetInfoALocked_VANTOR(int32_t /*locked*/) { return NotBuiltYet("SetInfoALocked_VANTOR"); }

VANTOR_API int EraseAndUnlock_VANTOR(void) { return NotBuiltYet("EraseAndUnlock_VANTOR"); }

}  // extern "C"
