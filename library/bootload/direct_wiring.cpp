// Direct wiring: the host drives the target's RST/NMI pin with one modem line and its TEST pin
// (TCK on parts with dedicated JTAG pins) with the other, with no adapter in between. The loader's
// frames are the same as through the adapter; what changes is how the loader is started and how
// the target is reset, and that nothing can switch the target's supply.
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
// The default line convention is the RS-232 interface of TI's application report SLAA096
// "Application of Bootstrap Loader in MSP430 with Flash Hardware and Software Proposal" (its
// hardware proposal): RST/NMI driven from DTR through two inverting stages, TEST from RTS through
// one. Straight TTL cables and other inversions are options of TargetWiring.
#include "bootload_port.h"
#include "format.h"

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

bool TargetWiring::ResetLineFor(bool high) const
{
    // TI's interface inverts RST/NMI twice, so an asserted line is a high pin; a straight cable's
    // asserted line is a low pin.
    return (high == !ttl) != invertReset;
}

bool TargetWiring::TestLineFor(bool high) const
{
    // Both conventions pull TEST low with the line asserted; TCK enters the other way round.
    return !high != (invertTest != entryOnTck);
}

std::string TargetWiring::Describe() const
{
    const char* resetLine = swapLines ? "RTS" : "DTR";
    const char* testLine = swapLines ? "DTR" : "RTS";
    const char* entryPin = entryOnTck ? "TCK" : "TEST";
    const bool entryHighWhenAsserted = TestLineFor(true) != entryOnTck;
    return Format("%s: %s asserted = RST %s, %s asserted = %s %s", ttl ? "TTL cable" : "TI reference interface",
                  resetLine, ResetLineFor(true) ? "high" : "low", testLine, entryPin,
                  entryHighWhenAsserted ? "high" : "low");
}

int CBootloadPort::SetWiring(const TargetWiring& wiring)
{
    wiring_ = wiring;
    if (commPort_ == nullptr)
        return 1;
    // The lines hold the target's reset: after the program ends they must stay as the last
    // operation left them (the target running, say), not drop and hold it in reset.
    commPort_->KeepLinesOnClose(wiring_.direct);
    if (wiring_.direct)
        return RestPins();
    // Back to the adapter: the lines as Open leaves them; like Open, a port without modem lines
    // is no failure here. The adapter carries the loader at the rate the port was opened with.
    ClearRTS();
    commPort_->SetDTR(0);
    return RestoreOpenedBaudRate();
}

int CBootloadPort::SetResetPin(bool high)
{
    const int asserted = wiring_.ResetLineFor(high) ? 1 : 0;
    if (wiring_.swapLines)
        rtsState_ = asserted;
    const int done = wiring_.swapLines ? commPort_->SetRTS(asserted) : commPort_->SetDTR(asserted);
    return done != 0 ? 1 : FailWithCommError();
}

int CBootloadPort::SetTestPin(bool high)
{
    const int asserted = wiring_.TestLineFor(high) ? 1 : 0;
    if (!wiring_.swapLines)
        rtsState_ = asserted;
    const int done = wiring_.swapLines ? commPort_->SetDTR(asserted) : commPort_->SetRTS(asserted);
    return done != 0 ? 1 : FailWithCommError();
}

int CBootloadPort::RestPins()
{
    return SetTestPin(false) && SetResetPin(true) ? 1 : 0;
}

int CBootloadPort::NoSupplySwitch()
{
    if (!quiet_)
        SendLine("No supply switch on direct wiring: target supply not switched");
    return 1;
}

int CBootloadPort::InitializeAdapterDirect()
{
    SendLine("No adapter: direct DTR/RTS wiring");
    ClearTargetInfo();
    return 1;
}

int CBootloadPort::InitializeTargetDirect()
{
    SendLine("Initializing target");
    SendProgress(ProgressInitializeTarget, 0);
    patchActive_ = 0;
    ResetPassword();
    ClearTargetInfo();
    SendLog(NotifyLogHost, "Direct wiring, " + wiring_.Describe() + "\n");
    SendProgress(ProgressInitializeTarget, 5);
    // The loader starts at its own rate again, whatever rate it was switched to.
    if (!RestoreOpenedBaudRate())
        return 0;
    FlushComm();
    // From rest (reset high, TEST low), wherever the last job left the lines, so that the first
    // TEST edge below is a rise.
    if (!RestPins() || !Pause(EdgeHoldMs))
        return 0;
    SendProgress(ProgressInitializeTarget, 10);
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
        if (!(step.reset ? SetResetPin(step.high) : SetTestPin(step.high)) || !Pause(EdgeHoldMs))
            return 0;
        SendProgress(ProgressInitializeTarget, step.position);
    }
    if (!Pause(LoaderStartMs))
        return 0;
    SendProgress(ProgressInitializeTarget, 90);
    // Whatever the target's program sent before the reset is not the loader's.
    FlushComm();
    // The lines may not be the wiring chosen: until the loader answers, a silence says so.
    protocol_->StartSession(true);
    SendProgress(ProgressInitializeTarget, 100);
    SendLine("Target initialized");
    return 1;
}

int CBootloadPort::ResetTargetDirect()
{
    SendLine("Resetting target");
    SendProgress(ProgressResetTarget, 0);
    ClearTargetInfo();
    if (!RestoreOpenedBaudRate())
        return 0;
    FlushComm();
    // TEST at rest first: reset rising with TEST low runs the program, not the loader.
    if (!SetTestPin(false) || !Pause(EdgeHoldMs))
        return 0;
    SendProgress(ProgressResetTarget, 20);
    if (!SetResetPin(false) || !Pause(ResetPulseMs))
        return 0;
    SendProgress(ProgressResetTarget, 50);
    if (!SetResetPin(true) || !Pause(ProgramStartMs))
        return 0;
    SendProgress(ProgressResetTarget, 90);
    FlushComm();
    protocol_->StartSession(false);
    SendProgress(ProgressResetTarget, 100);
    SendLine("Target reset");
    return 1;
}

}  // namespace vantor
