// The bootloader adapter's side of adapter and target control: identifying the adapter, starting
// the target's bootstrap loader, resetting the target into its own program, switching its supply
// and sampling the target signal. The adapter takes commands of ASCII letters without framing or
// acknowledge; its fixed pauses are what it needs to switch its lines and settle the target's
// supply.
#include "bootload/adapter_access.h"

#include "platform/format.h"
#include "serial/comm_backend.h"
#include "vantor_additions.h"

namespace vantor {

namespace {
constexpr const char* EnableCommand = "ABEN";
constexpr const char* IdentifyCommand = "L";
constexpr const char* IdentifyDoneCommand = "O";
constexpr const char* ReleaseCommand = "B";
constexpr const char* PrepareEntryCommand = "ABEH";
constexpr const char* EntrySequence = "HDEDEDCEU";
constexpr const char* TestClockCommand = "TC";
constexpr const char* RunCommand = "@";  // the single byte 0x40
constexpr const char* SampleSignalCommand = "V";
constexpr const char* PowerOffCommand = "ADBSI";
constexpr const char* PowerOnCommand = "ABEHP";
constexpr uint32_t IdentifyAnswerLength = 9;
constexpr uint32_t IdentifyTimeoutMs = 2000;
}  // namespace

int AdapterAccess::SettleLines()
{
    // The lines as Open leaves them; like Open, a port without modem lines is no failure here.
    // The adapter carries the loader at the rate the port was opened with.
    host_.SetRts(false);
    host_.ClearDtr();
    return host_.RestoreOpenedBaudRate();
}

int AdapterAccess::InitializeAdapter()
{
    host_.SendLine("Accessing adapter");
    host_.ForgetTarget();
    host_.SetRts(false);
    host_.FlushComm();
    if (!host_.Pause(100) || !SwitchSupply(false, true))
        return 0;
    if (!host_.WriteText(EnableCommand) || !host_.Pause(100))
        return 0;
    host_.FlushComm();
    if (!host_.WriteText(IdentifyCommand))
        return 0;
    AdapterIdentity identity;
    if (!ReadIdentity(host_, identity))
        return 0;
    host_.RememberAdapter(identity);
    if (!host_.WriteText(IdentifyDoneCommand) || !host_.Pause(100))
        return 0;
    host_.SendLine("Adapter ready");
    return 1;
}

int AdapterAccess::ReadIdentity(TargetHost& host, AdapterIdentity& identity)
{
    uint8_t answer[IdentifyAnswerLength] = {};
    uint32_t read = 0;
    const bool received =
        host.ReadPort(answer, IdentifyAnswerLength, read, IdentifyTimeoutMs) && read == IdentifyAnswerLength;
    uint8_t sum = 0;
    for (const uint8_t byte : answer)
        sum = static_cast<uint8_t>(sum + byte);
    if (!received || answer[0] != 0x08 || answer[1] != 0x78 || sum != 0)
        return host.Fail(VantorFailureNoAnswer, "Unable to communicate with adapter");
    identity.version = static_cast<uint16_t>(answer[2] | (answer[3] << 8));
    identity.serialNumber = static_cast<uint32_t>(answer[4]) | (static_cast<uint32_t>(answer[5]) << 8) |
                            (static_cast<uint32_t>(answer[6]) << 16) | (static_cast<uint32_t>(answer[7]) << 24);
    return 1;
}

std::optional<SessionRestart> AdapterAccess::InitializeTarget(bool powerOffFirst)
{
    host_.SendLine("Initializing target");
    host_.SendProgress(ProgressInitializeTarget, 0);
    host_.ForgetPasswordAndPatch();
    host_.SendProgress(ProgressInitializeTarget, 5);
    host_.SetRts(false);
    host_.FlushComm();
    if (!host_.Pause(100))
        return std::nullopt;
    host_.SendProgress(ProgressInitializeTarget, 10);
    if (powerOffFirst && !SwitchSupply(false, true))
        return std::nullopt;
    host_.SendProgress(ProgressInitializeTarget, 15);
    if (!ReleaseTarget(ProgressInitializeTarget, {20, 30, 40, 50, 60}) || !SwitchSupply(true, true))
        return std::nullopt;
    host_.SendProgress(ProgressInitializeTarget, 70);
    if (!host_.WriteText(PrepareEntryCommand) || !host_.Pause(100))
        return std::nullopt;
    host_.FlushComm();
    host_.SendProgress(ProgressInitializeTarget, 75);
    if (!host_.WriteText(EntrySequence) || !host_.Pause(100))
        return std::nullopt;
    host_.SendProgress(ProgressInitializeTarget, 85);
    const std::optional<SessionRestart> restart = EndTargetStart(ProgressInitializeTarget);
    if (restart)
        host_.SendLine("Target initialized");
    return restart;
}

std::optional<SessionRestart> AdapterAccess::ResetTarget()
{
    host_.SendLine("Resetting target");
    host_.SendProgress(ProgressResetTarget, 0);
    host_.SetRts(false);
    host_.SendProgress(ProgressResetTarget, 10);
    host_.FlushComm();
    if (!host_.Pause(100))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 20);
    if (!SwitchSupply(false, true))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 30);
    if (!ReleaseTarget(ProgressResetTarget, {40, 45, 50, 55, 60}) || !SwitchSupply(true, true))
        return std::nullopt;
    if (!host_.Pause(500))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 70);
    if (!host_.Pause(500))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 75);
    if (!host_.WriteText(TestClockCommand) || !host_.Pause(250))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 80);
    if (!host_.WriteText(RunCommand) || !host_.Pause(100))
        return std::nullopt;
    host_.SendProgress(ProgressResetTarget, 85);
    const std::optional<SessionRestart> restart = EndTargetStart(ProgressResetTarget);
    if (restart)
        host_.SendLine("Target reset");
    return restart;
}

int AdapterAccess::ReleaseTarget(int32_t operation, std::initializer_list<int> positions)
{
    for (const int position : positions) {
        if (!host_.WriteText(ReleaseCommand) || !host_.Pause(100))
            return 0;
        host_.FlushComm();
        host_.SendProgress(operation, position);
    }
    return 1;
}

std::optional<SessionRestart> AdapterAccess::EndTargetStart(int32_t operation)
{
    host_.SetRts(true);
    host_.SendProgress(operation, 90);
    if (!host_.Pause(100))
        return std::nullopt;
    host_.SendProgress(operation, 95);
    // The session restarts here; the port applies it when the start returns, past the last
    // progress position and status line, which read none of it.
    host_.SendProgress(operation, 100);
    return SessionRestart{};
}

int AdapterAccess::SwitchSupply(bool on, bool quiet)
{
    if (!quiet)
        host_.SendLine(on ? "Powering up target" : "Powering down target");
    host_.ForgetTarget();
    host_.SetRts(false);
    host_.FlushComm();
    if (!host_.Pause(100))
        return 0;
    // The adapter never acknowledges, but a write the system refuses means it is not there.
    if (!host_.WriteText(on ? PowerOnCommand : PowerOffCommand))
        return 0;
    if (!host_.Pause(100))
        return 0;
    host_.FlushComm();
    if (!quiet)
        host_.SendLine(on ? "Target powered up" : "Target powered down");
    return 1;
}

int AdapterAccess::PollTargetSignal(int32_t& signal)
{
    const bool rtsWasHigh = host_.RtsAsserted();
    if (!host_.Quiet())
        host_.SendLine("Polling target signal");
    host_.SetRts(false);
    if (!host_.Pause(10) || !host_.WriteText(SampleSignalCommand) || !host_.Pause(10))
        return 0;
    host_.FlushComm();
    if (rtsWasHigh) {
        host_.SetRts(true);
        if (!host_.Pause(10))
            return 0;
    }
    uint32_t modem = 0;
    if (!host_.ModemStatus(modem))
        return host_.Fail(VantorFailurePort, "Unable to read comm port status");
    signal = (modem & ModemCts) == 0 ? 1 : 0;
    if (!host_.Quiet())
        host_.SendLine(Format("Target signal is %d", signal));
    return 1;
}

}  // namespace vantor
