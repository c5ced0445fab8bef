// The seam between CBootloadPort and the way the host reaches the target beside the loader's
// frames: the bootloader adapter's ASCII commands (adapter_access.h) or DTR and RTS wired to the
// target's RST/NMI and TEST pins (direct_access.h). The loader's frames are the same bytes either
// way; what differs is how the loader is started, how the target runs its own program, the supply
// switch and the target signal.
//
// CBootloadPort chooses one TargetAccess when the wiring is set (the adapter from construction on)
// and calls it for each operation that differs by wiring, only while its serial port is open.
// A TargetAccess keeps no session state of its own: it works on the port through TargetHost,
// the port's narrow side, and returns what the session must forget after a start. Members return
// 1 for success and 0 for failure with the last-error text set (by the host's calls or by Fail).
// A stop request ends any of them in its next pause or wait with 0; nothing is sent after it.
// One thread, one call at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor {

// The two modem lines a wiring drives.
enum class ModemLine { Rts, Dtr };

// What the adapter tells in its identification answer.
struct AdapterIdentity {
    uint16_t version = 0;
    uint32_t serialNumber = 0;
};

// What a target start leaves for the session once it went through: the loader's frame sequence
// numbers start again and no sync is pending; after a loader entry sequence on the lines, nothing
// has been heard from the target yet (which Sync's time-out then says).
struct SessionRestart {
    bool loaderUnheard = false;
};

// The port as a wiring sees it. Each call does what the port's method of that name does, with its
// texts and its stop points.
class TargetHost {
public:
    // Writes the letters of text (no terminator) as one write: 0 with the serial port's text, and
    // 0 without writing once a stop request has ended the operation.
    virtual int WriteText(const char* text) = 0;
    // RTS asserted or cleared, its state remembered for RtsAsserted; a port without modem lines
    // (a pseudo-terminal) is no failure here.
    virtual void SetRts(bool asserted) = 0;
    // DTR cleared as Open leaves it; a port without modem lines is no failure here.
    virtual void ClearDtr() = 0;
    // One line asserted or cleared to drive a pin (RTS remembered as above): 0 with the serial
    // port's text when the port refuses the request.
    virtual int DriveLine(ModemLine line, bool asserted) = 0;
    // Whether RTS was last asserted, by either call above or by the loader's frames.
    virtual bool RtsAsserted() const = 0;
    // A fixed pause: the registered window handles its events meanwhile, a stop ends it with 0.
    [[nodiscard]] virtual int Pause(uint32_t milliseconds) = 0;
    // Purges both directions and drops whatever input had arrived.
    virtual int FlushComm() = 0;
    // Reads exactly count bytes within timeoutMs: 0 with the time-out text ("Comm receive
    // timed-out, ...") or the port's text; read says how many came.
    virtual int ReadPort(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs) = 0;
    // The modem input bits (ModemStatusBits) into modem; false, with no text set, when the port
    // cannot tell (a pseudo-terminal).
    virtual bool ModemStatus(uint32_t& modem) = 0;
    // The port's rate back to the one it was opened with, as after a loader rate change: 0 with
    // the serial port's text.
    virtual int RestoreOpenedBaudRate() = 0;
    // The usual status line (a blank line, then text), progress of operation (0 to 100) and a log
    // line of source (NotifyLogHost), to the registered window.
    virtual void SendLine(const std::string& text) = 0;
    virtual void SendProgress(int32_t operation, int32_t position) = 0;
    virtual void SendLog(int32_t source, const std::string& text) = 0;
    // The caller runs this operation as a step of a larger one, without its status texts.
    virtual bool Quiet() const = 0;
    // Forgets what is known of the target: loader version, processor type, patch, what this
    // session erased and whether the loader is unlocked.
    virtual void ForgetTarget() = 0;
    // Before a loader start: the patch is no longer running and the password is the default again.
    virtual void ForgetPasswordAndPatch() = 0;
    // The adapter's identification, kept for GetAdapterInfo whatever the wiring is later.
    virtual void RememberAdapter(const AdapterIdentity& identity) = 0;
    // Sets the last-error text and its kind (a VantorFailure value) and returns 0; after a stop
    // the stop's text stays.
    virtual int Fail(int32_t kind, std::string text) = 0;

protected:
    ~TargetHost() = default;
};

// One way of reaching the target. The texts are the status lines the user reads.
class TargetAccess {
public:
    virtual ~TargetAccess() = default;

    // Puts the lines where this wiring rests, when it is chosen for an open port. Adapter: both
    // lines cleared as Open leaves them (a port without modem lines is no failure) and the port
    // back at the rate it was opened with, the only one the adapter carries. Direct: reset high
    // and TEST low, so the target runs; 0 with the serial port's text when a line is refused.
    virtual int SettleLines() = 0;

    // Whether the serial port is to leave DTR and RTS as they are when it closes. Direct: yes,
    // the lines hold the target's reset and must not drop it into reset after the program ends.
    // Adapter: no, the system's usual close.
    virtual bool KeepsLinesOnClose() const = 0;

    // InitializeAdapter. Adapter: supply off, "ABEN", the identification "L" with its 9-byte
    // answer (kept by RememberAdapter; a missing or wrong answer fails with "Unable to
    // communicate with adapter"), "O"; status lines "Accessing adapter", "Adapter ready". Direct:
    // the status line "No adapter: direct DTR/RTS wiring", nothing sent, success. Both forget
    // what was known of the target.
    virtual int InitializeAdapter() = 0;

    // InitializeTarget: starts the target's bootstrap loader; powerOffFirst switches the supply
    // off before (adapter only: direct wiring has no supply). Reports "Initializing target",
    // progress of ProgressInitializeTarget from 0 to 100 and "Target initialized". Does not
    // check that the loader answers. Returns the session's restart, nothing on failure.
    virtual std::optional<SessionRestart> InitializeTarget(bool powerOffFirst) = 0;

    // ResetTarget: the target runs its own program (adapter: through a power cycle; direct: a
    // reset pulse with TEST at rest). Reports "Resetting target", progress of
    // ProgressResetTarget and "Target reset". Returns the session's restart, nothing on failure.
    virtual std::optional<SessionRestart> ResetTarget() = 0;

    // PowerOn (on) or PowerOff. Adapter: the supply command, the target forgotten, status lines
    // unless quiet. Direct: sends nothing, leaves the lines, the status line "No supply switch on
    // direct wiring: target supply not switched" unless quiet, and success, so that a job ending
    // with a power-off still succeeds.
    virtual int SwitchSupply(bool on, bool quiet) = 0;

    // PollBLTGTSIG: signal 1 while the board's target signal is active. Adapter: samples it onto
    // CTS with "V" and leaves RTS as it found it; 0 with "Unable to read comm port status" when
    // the port cannot tell. Direct: fails with "No target signal on direct wiring".
    virtual int PollTargetSignal(int32_t& signal) = 0;

    // Whether the loader may be switched to another rate. The adapter carries it at 9600 baud
    // only; direct wiring carries whatever the port is set to.
    virtual bool LoaderRateMayChange() const = 0;

    // The line a sync's time-out adds when nothing at all has come from the target since the
    // start: empty for the adapter, whose own sequence is known to work; for direct wiring the
    // likely cause, a cable that is not the wiring chosen.
    virtual std::string_view NoAnswerSinceStartHint() const = 0;
};

}  // namespace vantor
