// Adapter and target control on the port's side: the operations that differ by wiring check the
// port and hand over to the target access that SetWiring chose (adapter_access.cpp,
// direct_access.cpp); AccessHost is all of the port that a target access reaches.
#include "bootload/adapter_access.h"
#include "bootload/bootload_port.h"
#include "bootload/direct_access.h"
#include "platform/format.h"

namespace vantor {

int CBootloadPort::SetWiring(const TargetWiring& wiring)
{
    wiring_ = wiring;
    if (wiring_.direct)
        access_ = std::make_unique<DirectAccess>(host_, wiring_);
    else
        access_ = std::make_unique<AdapterAccess>(host_);
    if (commPort_ == nullptr)
        return 1;
    // The lines hold the target's reset: after the program ends they must stay as the last
    // operation left them (the target running, say), not drop and hold it in reset.
    commPort_->KeepLinesOnClose(access_->KeepsLinesOnClose());
    return access_->SettleLines();
}

int CBootloadPort::InitializeAdapter()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "InitializeAdapter() called while comm port closed");
    return access_->InitializeAdapter();
}

int CBootloadPort::ReadAdapterInfo()
{
    AdapterIdentity identity;
    if (!AdapterAccess::ReadIdentity(host_, identity))
        return 0;
    host_.RememberAdapter(identity);
    return 1;
}

int CBootloadPort::GetAdapterInfo(uint16_t& version, uint32_t& serialNumber) const
{
    version = adapterVersion_;
    serialNumber = adapterSerialNumber_;
    return 1;
}

int CBootloadPort::RefuseAdapterForPacketLoader(const char* action)
{
    if (wiring_.direct || Family().packet == nullptr)
        return 1;
    return Fail(VantorFailureUsage,
                Format("The %s is reached through direct wiring only: the bootloader adapter's %s is the ROM "
                       "loader's; nothing sent",
                       Family().name, action));
}

int CBootloadPort::InitializeTarget(int powerOffFirst)
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "InitializeTarget() called while comm port closed");
    if (!RefuseAdapterForPacketLoader("loader start"))
        return 0;
    return RestartSession(access_->InitializeTarget(powerOffFirst == 1));
}

int CBootloadPort::ResetTarget()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "ResetTarget() called while comm port closed");
    if (!RefuseAdapterForPacketLoader("reset"))
        return 0;
    return RestartSession(access_->ResetTarget());
}

int CBootloadPort::RestartSession(const std::optional<SessionRestart>& restart)
{
    if (!restart)
        return 0;
    protocol_->StartSession(restart->loaderUnheard);
    // A loader that starts again reaches the first 64 KB page (SLAU319 2.4.4.9), and the flash
    // controller locks information segment A at every reset (SLAU208, "Flash Memory Controller").
    memoryPage_ = 0;
    infoALocked_ = true;
    // Automatic: the board on the line may be another one now.
    if (automatic_) {
        familyFound_ = false;
        return DetectFamily();
    }
    return 1;
}

int CBootloadPort::PowerOff()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "PowerOff() called while comm port closed");
    if (!RefuseAdapterForPacketLoader("supply switch"))
        return 0;
    return access_->SwitchSupply(false, quiet_ != 0);
}

int CBootloadPort::PowerOn()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "PowerOn() called while comm port closed");
    if (!RefuseAdapterForPacketLoader("supply switch"))
        return 0;
    return access_->SwitchSupply(true, quiet_ != 0);
}

int CBootloadPort::PollBLTGTSIG(int32_t& signal)
{
    signal = 0;
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "CBootloadPort::PollBLTGTSIG called while comm port closed");
    return access_->PollTargetSignal(signal);
}

int CBootloadPort::AccessHost::WriteText(const char* text)
{
    return port_.WritePort(reinterpret_cast<const uint8_t*>(text),
                           static_cast<uint32_t>(std::char_traits<char>::length(text)));
}

void CBootloadPort::AccessHost::SetRts(bool asserted)
{
    if (asserted)
        port_.SetRTS();
    else
        port_.ClearRTS();
}

void CBootloadPort::AccessHost::ClearDtr()
{
    if (port_.commPort_ != nullptr)
        port_.commPort_->SetDTR(0);
}

int CBootloadPort::AccessHost::DriveLine(ModemLine line, bool asserted)
{
    if (port_.commPort_ == nullptr)
        return port_.FailWithCommError();
    const int level = asserted ? 1 : 0;
    if (line == ModemLine::Rts)
        port_.rtsState_ = level;
    const int done = line == ModemLine::Rts ? port_.commPort_->SetRTS(level) : port_.commPort_->SetDTR(level);
    return done != 0 ? 1 : port_.FailWithCommError();
}

int CBootloadPort::AccessHost::ReadPort(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs)
{
    return port_.ReadPort(buffer, count, read, timeoutMs);
}

bool CBootloadPort::AccessHost::ModemStatus(uint32_t& modem)
{
    return port_.commPort_ != nullptr && port_.commPort_->GetCommModemStatus(modem) != 0;
}

void CBootloadPort::AccessHost::SendProgress(int32_t operation, int32_t position)
{
    port_.SendProgress(operation, position);
}

void CBootloadPort::AccessHost::ForgetPasswordAndPatch()
{
    port_.patchActive_ = 0;
    port_.ResetPassword();
}

void CBootloadPort::AccessHost::RememberAdapter(const AdapterIdentity& identity)
{
    port_.adapterVersion_ = identity.version;
    port_.adapterSerialNumber_ = identity.serialNumber;
}

}  // namespace vantor
