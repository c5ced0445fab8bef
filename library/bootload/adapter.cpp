// Adapter and target control: identifying the adapter, starting the target's bootstrap loader,
// resetting the target into its own program and sampling the target signal. The adapter takes
// commands of ASCII letters without framing or acknowledge; its fixed pauses are what it needs to
// switch its lines and settle the target's supply.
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
        return Fail("InitializeAdapter() called while comm port closed");
    SendLine("Accessing adapter");
    ClearTargetInfo();
    ClearRTS();
    FlushComm();
    Pause(100);
    if (!SwitchSupplyQuietly(false))
        return 0;
    if (!WriteText(EnableCommand))
        return 0;
    Pause(100);
    FlushComm();
    if (!WriteText(IdentifyCommand))
        return 0;
    if (!ReadAdapterInfo())
        return 0;
    if (!WriteText(IdentifyDoneCommand))
        return 0;
    Pause(100);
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
        return Fail("Unable to communicate with adapter");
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
        return Fail("InitializeTarget() called while comm port closed");
    SendLine("Initializing target");
    SendProgress(ProgressInitializeTarget, 0);
    patchActive_ = 0;
    ResetPassword();
    SendProgress(ProgressInitializeTarget, 5);
    ClearRTS();
    FlushComm();
    Pause(100);
    SendProgress(ProgressInitializeTarget, 10);
    if (powerOffFirst == 1 && !SwitchSupplyQuietly(false))
        return 0;
    SendProgress(ProgressInitializeTarget, 15);
    if (!ReleaseTarget(ProgressInitializeTarget, {20, 30, 40, 50, 60}) || !SwitchSupplyQuietly(true))
        return 0;
    SendProgress(ProgressInitializeTarget, 70);
    if (!WriteText(PrepareEntryCommand))
        return 0;
    Pause(100);
    FlushComm();
    SendProgress(ProgressInitializeTarget, 75);
    if (!WriteText(EntrySequence))
        return 0;
    Pause(100);
    SendProgress(ProgressInitializeTarget, 85);
    EndTargetStart(ProgressInitializeTarget);
    SendLine("Target initialized");
    return 1;
}

int CBootloadPort::ResetTarget()
{
    if (commPort_ == nullptr)
        return Fail("ResetTarget() called while comm port closed");
    SendLine("Resetting target");
    SendProgress(ProgressResetTarget, 0);
    ClearRTS();
    SendProgress(ProgressResetTarget, 10);
    FlushComm();
    Pause(100);
    SendProgress(ProgressResetTarget, 20);
    if (!SwitchSupplyQuietly(false))
        return 0;
    SendProgress(ProgressResetTarget, 30);
    if (!ReleaseTarget(ProgressResetTarget, {40, 45, 50, 55, 60}) || !SwitchSupplyQuietly(true))
        return 0;
    Pause(500);
    SendProgress(ProgressResetTarget, 70);
    Pause(500);
    SendProgress(ProgressResetTarget, 75);
    if (!WriteText(TestClockCommand))
        return 0;
    Pause(250);
    SendProgress(ProgressResetTarget, 80);
    if (!WriteText(RunCommand))
        return 0;
    Pause(100);
    SendProgress(ProgressResetTarget, 85);
    EndTargetStart(ProgressResetTarget);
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
        if (!WriteText(ReleaseCommand))
            return 0;
        Pause(100);
        FlushComm();
        SendProgress(operation, position);
    }
    return 1;
}

void CBootloadPort::EndTargetStart(int32_t operation)
{
    SetRTS();
    SendProgress(operation, 90);
    Pause(100);
    SendProgress(operation, 95);
    sequenceNumber_ = 0;
    SendProgress(operation, 100);
}

int CBootloadPort::PollBLTGTSIG(int32_t& signal)
{
    signal = 0;
    if (commPort_ == nullptr)
        return Fail("CBootloadPort::PollBLTGTSIG called while comm port closed");
    const int rtsWasHigh = rtsState_;
    if (!quiet_)
        SendLine("Polling target signal");
    ClearRTS();
    Pause(10);
    if (!WriteText(SampleSignalCommand))
        return 0;
    Pause(10);
    FlushComm();
    if (rtsWasHigh == 1) {
        SetRTS();
        Pause(10);
    }
    uint32_t modem = 0;
    if (!commPort_->GetCommModemStatus(modem))
        return Fail("Unable to read comm port status");
    signal = (modem & ModemCts) == 0 ? 1 : 0;
    if (!quiet_)
        SendLine(Format("Target signal is %d", signal));
    return 1;
}

}  // namespace vantor
