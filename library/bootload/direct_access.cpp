// Direct wiring: the loader's frames are the same as through the adapter; what changes is how the
// loader is started and how the target is reset, and that nothing can switch the target's supply.
//
// The rules come from TI's bootloader user's guide, SLAU319 "MSP430 Programming With the
// Bootloader", section 1.3.1 "Hardware BSL Invocation":
// - 1.3.1.1 (shared JTAG pins): the ROM loader starts when RST/NMI rises while TEST is high, after
//   TEST has risen at least twice while RST/NMI was low; TEST then returns low, where it rests
//   while the loader runs.
// - 1.3.1.2 (dedicated JTAG pins): the same with TCK the other way round; it must not be high when
//   RST/NMI rises. The wiring's entryOnTck inverts the entry pin, so one sequence serves both.
// - RST/NMI rising with the entry pin at its resting level is the plain reset: the target runs its
//   own program.
// The line conventions (TI's reference interface by default) are TargetWiring's.
#include "bootload/direct_access.h"

#include "vantor_additions.h"

namespace vantor {

namespace {
// SLAU319 1.3.1 gives the order of the edges but no minimum time between them. Each level is held
// long enough for the slowest part of the chain, a USB serial converter's modem-line request and
// an RC filter on the board's RST/NMI, to settle before the next edge; 20 ms is many time
// constants of either.
constexpr uint32_t EdgeHoldMs = 20;
// After RST/NMI rises the ROM loader first sets up its clock, watchdog and UART pins, and only then
// waits for the synchronization character (SLAU319, the settings the loader makes when it is
// activated, and section 2.1 "Synchronization Sequence"). TI gives no figure for it; 250 ms
// leaves that start, and the DCO's settling, far behind.
constexpr uint32_t LoaderStartMs = 250;
// The plain reset holds RST/NMI low long enough to pass the board's reset filter (as EdgeHoldMs)
// and then leaves the program its start before anything else goes on the line.
constexpr uint32_t ResetPulseMs = EdgeHoldMs;
constexpr uint32_t ProgramStartMs = 250;
}  // namespace

int DirectAccess::SetResetPin(bool high)
{
    return host_.DriveLine(wiring_.swapLines ? ModemLine::Rts : ModemLine::Dtr, wiring_.ResetLineFor(high));
}

int DirectAccess::SetTestPin(bool high)
{
    return host_.DriveLine(wiring_.swapLines ? ModemLine::Dtr : ModemLine::Rts, wiring_.TestLineFor(high));
}

int DirectAccess::RestPins()
{
    return SetTestPin(false) && SetResetPin(true) ? 1 : 0;
}

int DirectAccess::SwitchSupply(bool /*on*/, bool quiet)
{
    if (!quiet)
        host_.SendLine("No supply switch on direct wiring: target supply not switched");
    return 1;
}

int DirectAccess::PollTargetSignal(int32_t& /*signal*/)
{
    // Only the adapter samples the board's signal onto CTS.
    return host_.Fail(VantorFailureOther, "No target signal on direct wiring");
}

int DirectAccess::InitializeAdapter()
{
    host_.SendLine("No adapter: direct DTR/RTS wiring");
    host_.ForgetTarget();
    return 1;
}

std::optional<SessionRestart> DirectAccess::InitializeTarget(bool /*powerOffFirst*/)
{
    host_.SendLine("Initializing target");
    host_.SendProgress(ProgressInitializeTarget, 0);
    host_.ForgetPasswordAndPatch();
    host_.ForgetTarget();
    host_.SendLog(NotifyLogHost, "Direct wiring, " + wiring_.Describe() + "\n");
    host_.SendProgress(ProgressInitializeTarget, 5);
    // The loader starts at its own rate again, whatever rate it was switched to.
    if (!host_.RestoreOpenedBaudRate())
        return std::nullopt;
    host_.FlushComm();
    // From rest (reset high, TEST low), wherever the last job left the lines, so that the first
    // TEST edge below is a rise.
    if (!RestPins() || !host_.Pause(EdgeHoldMs))
        return std::nullopt;
    host_.SendProgress(ProgressInitializeTarget, 10);
    // SLAU319 1.3.1.1: reset low, TEST up, down and up again (two rises while reset is low),
    // reset released while TEST is high, then TEST back to rest.
    const struct {
        bool reset;
        bool high;
        int32_t position;
    } steps[] = {
        {true, false, 20}, {false, true, 30}, {false, false, 40},
        {false, true, 50}, {true, true, 60},  {false, false, 70},
    };
    for (const auto& step : steps) {
        if (!(step.reset ? SetResetPin(step.high) : SetTestPin(step.high)) || !host_.Pause(EdgeHoldMs))
            return std::nullopt;
        host_.SendProgress(ProgressInitializeTarget, step.position);
    }
    if (!host_.Pause(LoaderStartMs))
        return std::nullopt;
    host_.SendProgress(ProgressInitializeTarget, 90);
    // Whatever the target's program sent before the reset is not the loader's.
    host_.FlushComm();
    host_.SendProgress(ProgressInitializeTarget, 100);
    host_.SendLine("Target initialized");
    // A new loader: the next sync's time-out can tell that it never answered at all.
    return SessionRestart{.loaderUnheard = true};
}

std::optional<SessionRestart> DirectAccess::ResetTarget()
{
    host_.SendLine("Resetting target");
    host_.SendProgress(ProgressResetTarget, 0);
    host_.ForgetTarget();
    if (!host_.RestoreOpenedBaudRate())
        return std::nullopt;
    host_.FlushComm();
    // TEST at rest first: reset rising with TEST low runs the program, not the loader.
    if (!SetTestPin(false) || !host_.Pause(EdgeHoldMs))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 20);
    if (!SetResetPin(false) || !host_.Pause(ResetPulseMs))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 50);
    if (!SetResetPin(true) || !host_.Pause(ProgramStartMs))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 90);
    host_.FlushComm();
    host_.SendProgress(ProgressResetTarget, 100);
    host_.SendLine("Target reset");
    return SessionRestart{};
}

}  // namespace vantor
