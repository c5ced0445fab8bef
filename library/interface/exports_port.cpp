// Opening, closing and reporting: the exports that manage the library state itself.
#include <algorithm>
#include <cstring>

#include "library_state.h"
#include "vantor.h"

using vantor::CatchAll;
using vantor::CBootloadPort;
using vantor::Guarded;
using vantor::LibraryState;

namespace {
constexpr const char* LibraryVersion = "01.03.01";
}  // namespace

extern "C" {

VANTOR_API int Open_VANTOR(const char* portName, int32_t baudRate)
{
    return CatchAll([&] {
        LibraryState& state = LibraryState::Instance();
        // Refused before the open port is closed: a call that cannot work changes nothing.
        if (portName == nullptr) {
            state.SetLastError("Open_VANTOR() called with a NULL port name");
            return 0;
        }
        Close_VANTOR();
        auto port = std::make_unique<CBootloadPort>();
        // Registered before opening, so that the window sees the port's own opening texts.
        const auto& registration = state.Registration();
        port->RegisterWindow(registration.window, registration.message, registration.kindMask);
        state.SetPort(std::move(port));
        if (!state.Port()->Open(portName, baudRate)) {
            state.CopyLastError();
            state.TakePort().reset();
            return 0;
        }
        state.Port()->PowerOff();
        return 1;
    });
}

VANTOR_API void Close_VANTOR(void)
{
    CatchAll([] {
        LibraryState& state = LibraryState::Instance();
        if (CBootloadPort* port = state.Port()) {
            port->Close();
            state.TakePort().reset();
        }
        return 0;
    });
}

VANTOR_API void RegisterHWND_VANTOR(const VantorWindow* window, uint32_t message, int32_t kindMask)
{
    LibraryState& state = LibraryState::Instance();
    state.Registration() = {window, message, kindMask};
    vantor::platform::SetMessageBoxWindow(window);
    if (CBootloadPort* port = state.Port())
        port->RegisterWindow(window, message, kindMask);
}

VANTOR_API uint32_t GetLastError_VANTOR(char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const std::string& text = LibraryState::Instance().LastError();
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

VANTOR_API int IsOpen_VANTOR(void)
{
    return LibraryState::Instance().Port() != nullptr ? 1 : 0;
}

VANTOR_API const char* GetVersion_VANTOR(void)
{
    return LibraryVersion;
}

VANTOR_API int PowerOn_VANTOR(void)
{
    return Guarded("PowerOn_VANTOR", [](CBootloadPort& port) { return port.PowerOn(); });
}

VANTOR_API int PowerOff_VANTOR(void)
{
    return Guarded("PowerOff_VANTOR", [](CBootloadPort& port) { return port.PowerOff(); });
}

VANTOR_API int PortTx_VANTOR(const uint8_t* /*data*/, uint32_t /*size*/)
{
    LibraryState& state = LibraryState::Instance();
    state.SetLastError(state.Port() != nullptr ? "PortTx_VANTOR() not implemented yet."
                                               : "PortTx_VANTOR() called prior to Open_VANTOR()");
    return 0;
}

VANTOR_API int PortRx_VANTOR(uint8_t* /*buffer*/, uint32_t /*size*/, uint32_t /*timeoutMs*/, int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    LibraryState& state = LibraryState::Instance();
    state.SetLastError(state.Port() != nullptr ? "PortRx_VANTOR() not implemented yet."
                                               : "PortRx_VANTOR() called prior to Open_VANTOR()");
    return 0;
}

}  // extern "C"
