// The target reached with direct wiring: the host drives the target's RST/NMI pin with one modem
// line and its TEST pin (TCK on parts with dedicated JTAG pins) with the other, with no adapter in
// between. Nothing can switch the target's supply, identify an adapter or sample a target signal.
#pragma once

#include "bootload/target_access.h"
#include "bootload/target_wiring.h"

namespace vantor {

class DirectAccess final : public TargetAccess {
public:
    // The line added to a sync's time-out when nothing at all has come from the target since the
    // entry sequence: nothing past the sync was sent, so nothing was changed.
    static constexpr const char* NoAnswerSinceEntryText =
        "No answer from the bootstrap loader since the entry sequence: the cable may not be the wiring chosen "
        "(TI's interface or a TTL cable, an inverted or swapped line, TCK); nothing was sent past the sync";

    // wiring gives the line conventions; its direct flag is not read here.
    DirectAccess(TargetHost& host, const TargetWiring& wiring) : host_(host), wiring_(wiring) {}

    int SettleLines() override { return RestPins(); }
    bool KeepsLinesOnClose() const override { return true; }
    int InitializeAdapter() override;
    std::optional<SessionRestart> InitializeTarget(bool powerOffFirst) override;
    std::optional<SessionRestart> ResetTarget() override;
    int SwitchSupply(bool on, bool quiet) override;
    int PollTargetSignal(int32_t& signal) override;
    bool LoaderRateMayChange() const override { return true; }
    std::string_view NoAnswerSinceStartHint() const override { return NoAnswerSinceEntryText; }

private:
    // Drive the reset or TEST pin through the wiring's line; 0 with the serial port's text.
    int SetResetPin(bool high);
    int SetTestPin(bool high);
    // Both pins to reset high and TEST low: the target runs.
    int RestPins();

    TargetHost& host_;
    TargetWiring wiring_;
};

}  // namespace vantor
