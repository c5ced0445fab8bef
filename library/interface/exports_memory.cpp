// Bootstrap loader exports: mass erase, the stored password, memory commands and what the
// bootstrap loader said about itself.
#include "interface/library_state.h"
#include "vantor.h"

using vantor::CBootloadPort;
using vantor::Exclusive;
using vantor::Guarded;
using vantor::GuardedStoppable;
using vantor::LibraryState;

extern "C" {

VANTOR_API int MassErase_VANTOR(void)
{
    return GuardedStoppable("MassErase_VANTOR", [](CBootloadPort& port) { return port.MassErase(); });
}

VANTOR_API int GetPasswordData_VANTOR(uint8_t* buffer, uint32_t size, int32_t* count)
{
    return Exclusive("GetPasswordData_VANTOR", 0, [&] {
        // The count is written only while a port is open, but then also when the buffer is missing.
        if (count != nullptr && LibraryState::Instance().Port() != nullptr)
            *count = 0;
        return Guarded("GetPasswordData_VANTOR", {{buffer, "buffer"}}, [&](CBootloadPort& port) {
            int32_t copied = 0;
            const int result = port.GetPasswordData(buffer, size, copied);
            if (count != nullptr)
                *count = copied;
            return result;
        });
    });
}

VANTOR_API int RxData_VANTOR(uint32_t address, uint8_t* buffer, uint32_t size, uint32_t* received)
{
    if (received != nullptr)
        *received = 0;
    return GuardedStoppable("RxData_VANTOR", {{buffer, "buffer"}}, [&](CBootloadPort& port) {
        uint32_t count = 0;
        const int result = port.RxData(address, buffer, size, count);
        if (received != nullptr)
            *received = count;
        return result;
    });
}

VANTOR_API int TxData_VANTOR(uint32_t address, const uint8_t* data, uint32_t size, int32_t verify)
{
    return GuardedStoppable("TxData_VANTOR", {{data, "data buffer"}},
                            [&](CBootloadPort& port) { return port.TxData(address, data, size, verify); });
}

VANTOR_API int VerifyData_VANTOR(uint32_t address, const uint8_t* data, uint32_t size)
{
    return GuardedStoppable("VerifyData_VANTOR", {{data, "data buffer"}},
                            [&](CBootloadPort& port) { return port.VerifyData(address, data, size); });
}

VANTOR_API int SectorErase_VANTOR(uint32_t address)
{
    return GuardedStoppable("SectorErase_VANTOR", [&](CBootloadPort& port) { return port.SectorErase(address); });
}

VANTOR_API int LoadPC_VANTOR(uint32_t address)
{
    return GuardedStoppable("LoadPC_VANTOR", [&](CBootloadPort& port) { return port.LoadPC(address); });
}

VANTOR_API int GetBootloaderVersion_VANTOR(uint8_t* major, uint8_t* minor)
{
    return Guarded("GetBootloaderVersion_VANTOR", {{major, "major version"}, {minor, "minor version"}},
                   [&](CBootloadPort& port) { return port.GetBootloaderVersion(*major, *minor); });
}

VANTOR_API const char* GetProcessorType_VANTOR(void)
{
    return Exclusive("GetProcessorType_VANTOR", "", [] {
        CBootloadPort* port = LibraryState::Instance().Port();
        return port != nullptr ? port->GetProcessorType().c_str() : "";
    });
}

}  // extern "C"
