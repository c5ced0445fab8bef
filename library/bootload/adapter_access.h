// The target reached through the bootloader adapter: it takes commands of ASCII letters without
// framing or acknowledge, switches the target's supply, drives the target's reset and TEST lines
// and samples the target signal onto CTS.
#pragma once

#include <initializer_list>

#include "bootload/target_access.h"

namespace vantor {

class AdapterAccess final : public TargetAccess {
public:
    explicit AdapterAccess(TargetHost& host) : host_(host) {}

    // Reads the adapter's 9-byte identification answer: 0x08 0x78, the version and the serial
    // number (little-endian), a byte that makes the sum 0. 0 with "Unable to communicate with
    // adapter" when it does not come within 2 s or is not one.
    static int ReadIdentity(TargetHost& host, AdapterIdentity& identity);

    int SettleLines() override;
    bool KeepsLinesOnClose() const override { return false; }
    int InitializeAdapter() override;
    std::optional<SessionRestart> InitializeTarget(bool powerOffFirst) override;
    std::optional<SessionRestart> ResetTarget() override;
    int SwitchSupply(bool on, bool quiet) override;
    int PollTargetSignal(int32_t& signal) override;
    bool LoaderRateMayChange() const override { return false; }
    std::string_view NoAnswerSinceStartHint() const override { return {}; }

private:
    // The steps InitializeTarget and ResetTarget share, reporting progress of operation: one
    // release command per position, each followed by the adapter's pause, a flush and that
    // position; and the end, which raises RTS, lets the target settle and leaves a new session.
    int ReleaseTarget(int32_t operation, std::initializer_list<int> positions);
    std::optional<SessionRestart> EndTargetStart(int32_t operation);

    TargetHost& host_;
};

}  // namespace vantor
