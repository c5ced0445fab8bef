// The exports of vantor_loader.h.
#include <algorithm>
#include <string>

#include <array>
#include <span>

#include "bootload/bsl_crc.h"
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
                                    (found.memoryOffset ? VantorLoaderMemoryOffset : 0) |
                                    (found.crcCheck ? VantorLoaderCrcCheck : 0) |
                                    (found.fastWrite ? VantorLoaderFastWrite : 0) |
                                    (found.infoLock ? VantorLoaderInfoLock : 0);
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
            case VantorLoaderFamilyAutomatic: chosen = &vantor::RomLoaderFamily; break;
            default:
                state.SetLastError(VantorFailureUsage,
                                   vantor::Format("SetLoaderFamily_VANTOR() called with an unknown loader family %ld",
                                                  static_cast<long>(family)));
                return 0;
            }
            state.LoaderFamilyChoice() = family;
            state.ChosenLoaderFamily() = chosen;
            if (CBootloadPort* port = state.Port()) {
                if (family == VantorLoaderFamilyAutomatic)
                    port->SetAutomaticLoaderFamily();
                else
                    port->SetLoaderFamily(*chosen);
            }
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

extern "C" {

VANTOR_API int GetFoundLoaderFamily_VANTOR(int32_t* family)
{
    if (family != nullptr)
        *family = VantorLoaderFamilyAutomatic;
    return Guarded("GetFoundLoaderFamily_VANTOR", {{family, "family"}}, [&](CBootloadPort& port) {
        const LoaderFamily* found = nullptr;
        if (!port.GetFoundLoaderFamily(found))
            return 0;
        *family = found == &vantor::Flash5xxLoaderFamily ? VantorLoaderFamilyFlash5xx
                  : found == &vantor::FramLoaderFamily   ? VantorLoaderFamilyFram
                                                         : VantorLoaderFamilyRom;
        return 1;
    });
}

VANTOR_API int GetLoaderVersionBytes_VANTOR(uint8_t version[4])
{
    if (version != nullptr)
        std::fill_n(version, 4, uint8_t{0});
    return Guarded("GetLoaderVersionBytes_VANTOR", {{version, "version"}}, [&](CBootloadPort& port) {
        std::array<uint8_t, 4> bytes{};
        if (!port.GetLoaderVersionBytes(bytes))
            return 0;
        std::copy(bytes.begin(), bytes.end(), version);
        return 1;
    });
}

VANTOR_API int GetDeviceId_VANTOR(uint32_t* id)
{
    if (id != nullptr)
        *id = 0;
    return Guarded("GetDeviceId_VANTOR", {{id, "device ID"}},
                   [&](CBootloadPort& port) { return port.GetDeviceId(*id); });
}

VANTOR_API int WriteFast_VANTOR(uint32_t address, uint32_t length, const uint8_t* data)
{
    return GuardedStoppable("WriteFast_VANTOR", {{data, "data"}},
                            [&](CBootloadPort& port) { return port.WriteFast(address, data, length); });
}

VANTOR_API int CrcCheck_VANTOR(uint32_t address, uint32_t length, uint16_t* crc)
{
    if (crc != nullptr)
        *crc = 0;
    return GuardedStoppable("CrcCheck_VANTOR", {{crc, "CRC"}},
                            [&](CBootloadPort& port) { return port.CrcCheck(address, length, *crc); });
}

VANTOR_API int HostCrc16_VANTOR(const uint8_t* data, uint32_t length, uint16_t* crc)
{
    return Exclusive("HostCrc16_VANTOR", 0, [&] {
        if (crc != nullptr)
            *crc = 0;
        // No bytes need no buffer: the CRC of nothing is the seed.
        if ((data == nullptr && length != 0) || crc == nullptr) {
            LibraryState::Instance().SetLastError(VantorFailureUsage,
                                                  data == nullptr ? "HostCrc16_VANTOR() called with a NULL data"
                                                                  : "HostCrc16_VANTOR() called with a NULL CRC");
            return 0;
        }
        *crc = length == 0 ? vantor::BslCrcSeed : vantor::BslCrc16(std::span(data, length));
        return 1;
    });
}

VANTOR_API int SetInfoALocked_VANTOR(int32_t locked)
{
    if (locked != 0 && locked != 1)
        return Exclusive("SetInfoALocked_VANTOR", 0, [&] {
            LibraryState::Instance().SetLastError(
                VantorFailureUsage, vantor::Format("SetInfoALocked_VANTOR() called with %ld: 0 unlocks, 1 locks",
                                                   static_cast<long>(locked)));
            return 0;
        });
    return GuardedStoppable("SetInfoALocked_VANTOR",
                            [&](CBootloadPort& port) { return port.SetInfoALocked(locked == 1); });
}

VANTOR_API int EraseAndUnlock_VANTOR(void)
{
    return GuardedStoppable("EraseAndUnlock_VANTOR", [&](CBootloadPort& port) { return port.EraseAndUnlock(); });
}

}  // extern "C"
