// Adapter and target control: identifying the adapter, starting the target's bootstrap loader,
// resetting the target into its own program and sampling the target signal. The adapter takes
// commands of ASCII letters without framing or acknowledge; its fixed pauses are what it needs to
// switch its lines and settle the target's supply. With direct wiring the same operations drive
// the lines themselves (direct_wiring.cpp).
#include "bootload_port.h"
#include "format.h"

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
constexpr uint32_t IdentifyAnswerLength = 9;
constexpr uint32_t IdentifyTimeoutMs = 2000;
}  // namespace

int CBootloadPort::InitializeAdapter()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "InitializeAdapter() called while comm port closed");
    if (wiring_.direct)
        return InitializeAdapterDirect();
    SendLine("Accessing adapter");
    ClearTargetInfo();
    ClearRTS();
    FlushComm();
    if (!Pause(100) || !SwitchSupplyQuietly(false))
        return 0;
    if (!WriteText(EnableCommand) || !Pause(100))
        return 0;
    FlushComm();
    if (!WriteText(IdentifyCommand))
        return 0;
    if (!ReadAdapterInfo())
        return 0;
    if (!WriteText(IdentifyDoneCommand) || !Pause(100))
        return 0;
    SendLine("Adapter ready");
    return 1;
}

int CBootloadPort::ReadAdapterInfo()
{
    uint8_t answer[IdentifyAnswerLength] = {};
    uint32_t read = 0;
    const bool received =
        ReadPort(answer, IdentifyAnswerLength, read, IdentifyTimeoutMs) && read == IdentifyAnswerLength;
    uint8_t sum = 0;
    for (const uint8_t byte : answer)
        sum = static_cast<uint8_t>(sum + byte);
    if (!received || answer[0] != 0x08 || answer[1] != 0x78 || sum != 0)
        return Fail(VantorFailureNoAnswer, "Unable to communicate with adapter");
    adapterVersion_ = static_cast<uint16_t>(answer[2] | (answer[3] << 8));
    adapterSerialNumber_ = static_cast<uint32_t>(answer[4]) | (static_cast<uint32_t>(answer[5]) << 8) |
                           (static_cast<uint32_t>(answer[6]) << 16) | (static_cast<uint32_t>(answer[7]) << 24);
    return 1;
}

int CBootloadPort::GetAdapterInfo(uint16_t& version, uint32_t& serialNumber) const
{
    version = adapterVersion_;
    serialNumber = adapterSerialNumber_;
    return 1;
}

int CBootloadPort::InitializeTarget(int powerOffFirst)
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "InitializeTarget() called while comm port closed");
    if (wiring_.direct)
        return InitializeTargetDirect();
    SendLine("Initializing target");
    SendProgress(ProgressInitializeTarget, 0);
    patchActive_ = 0;
    ResetPassword();
    SendProgress(ProgressInitializeTarget, 5);
    ClearRTS();
    FlushComm();
    if (!Pause(100))
        return 0;
    SendProgress(ProgressInitializeTarget, 10);
    if (powerOffFirst == 1 && !SwitchSupplyQuietly(false))
        return 0;
    SendProgress(ProgressInitializeTarget, 15);
    if (!ReleaseTarget(ProgressInitializeTarget, {20, 30, 40, 50, 60}) || !SwitchSupplyQuietly(true))
        return 0;
    SendProgress(ProgressInitializeTarget, 70);
    if (!WriteText(PrepareEntryCommand) || !Pause(100))
        return 0;
    FlushComm();
    SendProgress(ProgressInitializeTarget, 75);
    if (!WriteText(EntrySequence) || !Pause(100))
        return 0;
    SendProgress(ProgressInitializeTarget, 85);
    if (!EndTargetStart(ProgressInitializeTarget))
        return 0;
    SendLine("Target initialized");
    return 1;
}

int CBootloadPort::ResetTarget()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "ResetTarget() called while comm port closed");
    if (wiring_.direct)
        return ResetTargetDirect();
    SendLine("Resetting target");
    SendProgress(ProgressResetTarget, 0);
    ClearRTS();
    SendProgress(ProgressResetTarget, 10);
    FlushComm();
    if (!Pause(100))
        return 0;
    SendProgress(ProgressResetTarget, 20);
    if (!SwitchSupplyQuietly(false))
        return 0;
    SendProgress(ProgressResetTarget, 30);
    if (!ReleaseTarget(ProgressResetTarget, {40, 45, 50, 55, 60}) || !SwitchSupplyQuietly(true))
        return 0;
    if (!Pause(500))
        return 0;
    SendProgress(ProgressResetTarget, 70);
    if (!Pause(500))
        return 0;
    SendProgress(ProgressResetTarget, 75);
    if (!WriteText(TestClockCommand) || !Pause(250))
        return 0;
    SendProgress(ProgressResetTarget, 80);
    if (!WriteText(RunCommand) || !Pause(100))
        return 0;
    SendProgress(ProgressResetTarget, 85);
    if (!EndTargetStart(ProgressResetTarget))
        return 0;
    SendLine("Target reset");
    return 1;
}

int CBootloadPort::SwitchSupplyQuietly(bool on)
{
    QuietStep quiet(*this);
    return on ? PowerOn() : PowerOff();
}

int CBootloadPort::ReleaseTarget(int32_t operation, std::initializer_list<int> positions)
{
    for (const int position : positions) {
        if (!WriteText(ReleaseCommand) || !Pause(100))
            return 0;
        FlushComm();
        SendProgress(operation, position);
    }
    return 1;
}

int CBootloadPort::EndTargetStart(int32_t operation)
{
    SetRTS();
    SendProgress(operation, 90);
    if (!Pause(100))
        return 0;
    SendProgress(operation, 95);
    protocol_->StartSession(false);
    SendProgress(operation, 100);
    return 1;
}

int CBootloadPort::PollBLTGTSIG(int32_t& signal)
{
    signal = 0;
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "CBootloadPort::PollBLTGTSIG called while comm port closed");
    // Only the adapter samples the board's signal onto CTS.
    if (wiring_.direct)
        return Fail(VantorFailureOther, "No target signal on direct wiring");
    const int rtsWasHigh = rtsState_;
    if (!quiet_)
        SendLine("Polling target signal");
    ClearRTS();
    if (!Pause(10) || !WriteText(SampleSignalCommand) || !Pause(10))
        return 0;
    FlushComm();
    if (rtsWasHigh == 1) {
        SetRTS();
        if (!Pause(10))
            return 0;
    }
    uint32_t modem = 0;
    if (!commPort_->GetCommModemStatus(modem))
        return Fail(VantorFailurePort, "Unable to read comm port status");
    signal = (modem & ModemCts) == 0 ? 1 : 0;
    if (!quiet_)
        SendLine(Format("Target signal is %d", signal));
    return 1;
}

}  // namespace vantor
