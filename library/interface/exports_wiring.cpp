// The exports of vantor_wiring.h.
#include "interface/library_state.h"
#include "platform/format.h"
#include "vantor_wiring.h"

using vantor::CatchAll;
using vantor::Exclusive;
using vantor::LibraryState;
using vantor::TargetWiring;

namespace {
constexpr int32_t KnownFlags =
    VantorWiringTtl | VantorWiringInvertReset | VantorWiringInvertTest | VantorWiringSwapLines | VantorWiringEntryOnTck;
}  // namespace

extern "C" {

VANTOR_API int SetWiring_VANTOR(int32_t wiring, int32_t flags)
{
    return Exclusive("SetWiring_VANTOR", 0, [&] {
        return CatchAll([&] {
            LibraryState& state = LibraryState::Instance();
            if (wiring != VantorWiringAdapter && wiring != VantorWiringDirect) {
                state.SetLastError(
                    VantorFailureUsage,
                    vantor::Format("SetWiring_VANTOR() called with an unknown wiring %ld", static_cast<long>(wiring)));
                return 0;
            }
            if ((flags & ~KnownFlags) != 0) {
                state.SetLastError(
                    VantorFailureUsage,
                    vantor::Format("SetWiring_VANTOR() called with unknown flags 0x%lX",
                                   static_cast<unsigned long>(static_cast<uint32_t>(flags & ~KnownFlags))));
                return 0;
            }
            if (wiring == VantorWiringAdapter && flags != 0) {
                state.SetLastError(VantorFailureUsage, "SetWiring_VANTOR() called with flags for the adapter");
                return 0;
            }
            TargetWiring chosen;
            chosen.direct = wiring == VantorWiringDirect;
            chosen.ttl = (flags & VantorWiringTtl) != 0;
            chosen.invertReset = (flags & VantorWiringInvertReset) != 0;
            chosen.invertTest = (flags & VantorWiringInvertTest) != 0;
            chosen.swapLines = (flags & VantorWiringSwapLines) != 0;
            chosen.entryOnTck = (flags & VantorWiringEntryOnTck) != 0;
            state.Wiring() = chosen;
            state.WiringFlags() = flags;
            if (vantor::CBootloadPort* port = state.Port(); port != nullptr && !port->SetWiring(chosen)) {
                state.CopyLastError();
                return 0;
            }
            return 1;
        });
    });
}

VANTOR_API int GetWiring_VANTOR(int32_t* wiring, int32_t* flags)
{
    return Exclusive("GetWiring_VANTOR", 0, [&] {
        LibraryState& state = LibraryState::Instance();
        if (wiring == nullptr || flags == nullptr) {
            state.SetLastError(VantorFailureUsage, wiring == nullptr ? "GetWiring_VANTOR() called with a NULL wiring"
                                                                     : "GetWiring_VANTOR() called with a NULL flags");
            return 0;
        }
        *wiring = state.Wiring().direct ? VantorWiringDirect : VantorWiringAdapter;
        *flags = state.WiringFlags();
        return 1;
    });
}

}  // extern "C"
