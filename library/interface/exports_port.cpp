// Opening, closing and reporting: the exports that manage the library state itself.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "interface/library_state.h"
#include "project_version.h"
#include "vantor.h"
#include "vantor_loader.h"

using vantor::CatchAll;
using vantor::CBootloadPort;
using vantor::Exclusive;
using vantor::Guarded;
using vantor::LibraryState;
using vantor::OneCallAtATime;

namespace {

// Copies the parts one after the other, at most size - 1 characters, and a terminator; without
// allocating, so that GetLastError_VANTOR cannot fail.
uint32_t CopyText(char* buffer, uint32_t size, std::initializer_list<std::string_view> parts)
{
    uint32_t n = 0;
    for (std::string_view part : parts) {
        const size_t take = std::min<size_t>(part.size(), size - 1 - n);
        std::memcpy(buffer + n, part.data(), take);
        n += static_cast<uint32_t>(take);
    }
    buffer[n] = '\0';
    return n;
}
}  // namespace

extern "C" {

VANTOR_API int Open_VANTOR(const char* portName, int32_t baudRate)
{
    return Exclusive("Open_VANTOR", 0, [&] {
        return CatchAll([&] {
            LibraryState& state = LibraryState::Instance();
            // Refused before the open port is closed: a call that cannot work changes nothing.
            if (portName == nullptr) {
                state.SetLastError(VantorFailureUsage, "Open_VANTOR() called with a NULL port name");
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
            // A wiring chosen with SetWiring_VANTOR puts its lines at rest; a port without modem
            // lines fails that later, in the operations that need them.
            if (state.LoaderFamilyChoice() == VantorLoaderFamilyAutomatic)
                state.Port()->SetAutomaticLoaderFamily();
            else
                state.Port()->SetLoaderFamily(*state.ChosenLoaderFamily());
            state.Port()->SetWiring(state.Wiring());
            state.Port()->PowerOff();
            return 1;
        });
    });
}

// Refused, the two functions that return nothing do nothing.
VANTOR_API void Close_VANTOR(void)
{
    OneCallAtATime(
        [] {
            return CatchAll([] {
                LibraryState& state = LibraryState::Instance();
                if (CBootloadPort* port = state.Port()) {
                    port->Close();
                    state.TakePort().reset();
                }
                return 0;
            });
        },
        [] { return 0; });
}

VANTOR_API void RegisterHWND_VANTOR(const VantorWindow* window, uint32_t message, int32_t kindMask)
{
    OneCallAtATime(
        [&] {
            LibraryState& state = LibraryState::Instance();
            state.Registration() = {window, message, kindMask};
            vantor::platform::SetMessageBoxWindow(window);
            if (CBootloadPort* port = state.Port())
                port->RegisterWindow(window, message, kindMask);
            return 0;
        },
        [] { return 0; });
}

VANTOR_API uint32_t GetLastError_VANTOR(char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    // A refused caller reads its own refusal, also while the call that refused it still runs.
    if (const char* refused = LibraryState::RefusedExport())
        return CopyText(buffer, size, {refused, LibraryState::RefusalSuffix});
    return OneCallAtATime([&] { return CopyText(buffer, size, {LibraryState::Instance().LastError()}); },
                          [&] {
                              return CopyText(buffer, size, {"GetLastError_VANTOR", LibraryState::RefusalSuffix});
                          });
}

VANTOR_API int IsOpen_VANTOR(void)
{
    return LibraryState::Instance().IsOpen() ? 1 : 0;
}

VANTOR_API const char* GetVersion_VANTOR(void)
{
    return vantor::LibraryVersionText;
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
    return Exclusive("PortTx_VANTOR", 0, [] {
        return CatchAll([] {
            LibraryState& state = LibraryState::Instance();
            if (state.Port() != nullptr)
                state.SetLastError(VantorFailureOther, "PortTx_VANTOR() not implemented yet.");
            else
                state.SetLastError(VantorFailureUsage, "PortTx_VANTOR() called prior to Open_VANTOR()");
            return 0;
        });
    });
}

VANTOR_API int PortRx_VANTOR(uint8_t* /*buffer*/, uint32_t /*size*/, uint32_t /*timeoutMs*/, int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    return Exclusive("PortRx_VANTOR", 0, [] {
        return CatchAll([] {
            LibraryState& state = LibraryState::Instance();
            if (state.Port() != nullptr)
                state.SetLastError(VantorFailureOther, "PortRx_VANTOR() not implemented yet.");
            else
                state.SetLastError(VantorFailureUsage, "PortRx_VANTOR() called prior to Open_VANTOR()");
            return 0;
        });
    });
}

}  // extern "C"
