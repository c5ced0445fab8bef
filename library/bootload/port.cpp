// The port object itself: opening and closing, raw writes and timed reads, RTS, flushing, the
// supply switch and the notification channel.
#include <algorithm>

#include "bootload_port.h"
#include "format.h"

namespace vantor {

namespace {
constexpr const char* PowerOffCommand = "ADBSI";
constexpr const char* PowerOnCommand = "ABEHP";
constexpr int MaxEventsPerPass = 100;
constexpr int PollIntervalMs = 50;
}  // namespace

CBootloadPort::CBootloadPort()
{
    password_.fill(0xFF);
}

CBootloadPort::~CBootloadPort() = default;

int CBootloadPort::Fail(std::string text)
{
    lastError_ = std::move(text);
    return 0;
}

int CBootloadPort::FailWithCommError()
{
    return Fail(commPort_ != nullptr ? commPort_->ErrorText() : lastError_);
}

void CBootloadPort::RegisterWindow(const VantorWindow* window, uint32_t message, int32_t kindMask)
{
    registration_ = {window, message, kindMask};
}

// Not const although it could be: delivering a notification is what the window sees the port do.
void CBootloadPort::Notify(int32_t kind, const void* record)  // NOLINT(readability-make-member-function-const)
{
    if (registration_.window == nullptr || (registration_.kindMask & kind) == 0)
        return;
    platform::Deliver(registration_.window, registration_.message, kind, record);
}

void CBootloadPort::SendText(int32_t endOfLine, const std::string& text)
{
    const NotifyTextRecord record{endOfLine, text.c_str()};
    Notify(NotifyText, &record);
}

void CBootloadPort::SendLine(const std::string& text, int32_t endOfLine)
{
    SendText(1, "");
    SendText(endOfLine, text);
}

void CBootloadPort::SendLog(int32_t source, const std::string& text)
{
    const NotifyLogRecord record{source, text.c_str()};
    Notify(NotifyLog, &record);
}

void CBootloadPort::SendProgress(int32_t operation, int32_t position)
{
    const NotifyProgressRecord record{operation, position, 100};
    Notify(NotifyProgress, &record);
}

void CBootloadPort::CriticalError(const std::string& what, const std::string& where)
{
    platform::ShowClassCriticalError(ClassName, what, where);
}

void CBootloadPort::Pause(uint32_t milliseconds)
{
    platform::SleepFor(std::chrono::milliseconds(milliseconds));
}

int CBootloadPort::Open(const std::string& portName, int32_t baudRate)
{
    DiscardPatch();
    CloseSerialPort();
    auto port = std::make_unique<CCommPort>();
    if (!port->Open(portName, baudRate)) {
        lastError_ = port->ErrorText();
        SendLog(NotifyLogHost,
                Format("; Couldn't open %s at %ld baud\n", portName.c_str(), static_cast<long>(baudRate)));
        return 0;
    }
    commPort_ = std::move(port);
    SendLog(NotifyLogHost, Format("Opened port %s at %ld baud\n", portName.c_str(), static_cast<long>(baudRate)));
    sequenceNumber_ = 0;
    ClearRTS();
    return 1;
}

void CBootloadPort::Close()
{
    PowerOff();
    DiscardPatch();
    CloseSerialPort();
}

void CBootloadPort::CloseSerialPort()
{
    if (commPort_ == nullptr)
        return;
    commPort_->Close();
    commPort_.reset();
    SendLog(NotifyLogHost, "Closed comm port\n");
}

int CBootloadPort::WritePort(const uint8_t* data, uint32_t count)
{
    if (count == 0)
        return 1;
    if (commPort_ == nullptr)
        return Fail("CCommPort::WritePort\nPort not open, write failed");
    uint32_t written = 0;
    if (!commPort_->WritePort(data, count, written))
        return FailWithCommError();
    SendLog(NotifyLogHost, ".");
    return 1;
}

int CBootloadPort::WriteText(const char* text)
{
    return WritePort(reinterpret_cast<const uint8_t*>(text),
                     static_cast<uint32_t>(std::char_traits<char>::length(text)));
}

int CBootloadPort::ReadPort(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs)
{
    read = 0;
    if (count == 0)
        return 1;
    if (commPort_ == nullptr)
        return Fail("Called CBootloadPort::ReadPort() with comm-port closed");
    if (!WaitForBytes(count, timeoutMs)) {
        uint32_t errors = 0;
        CommQueueStatus queue;
        if (commPort_ != nullptr)
            commPort_->GetStatus(errors, queue);
        return Fail(Format("Comm receive timed-out, %d bytes available (%08lX)", static_cast<int>(queue.cbInQue),
                           static_cast<unsigned long>(errors)));
    }
    if (!commPort_->ReadPort(buffer, count, read))
        return FailWithCommError();
    return 1;
}

int CBootloadPort::WaitForBytes(uint32_t count, uint32_t timeoutMs)
{
    if (commPort_ == nullptr)
        return 0;
    const auto deadline = platform::Now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint32_t errors = 0;
        CommQueueStatus queue;
        commPort_->GetStatus(errors, queue);
        if (queue.cbInQue >= count)
            return 1;
        const auto now = platform::Now();
        if (now >= deadline)
            return 0;
        platform::DispatchPendingEvents(registration_.window, MaxEventsPerPass);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        const int slice = static_cast<int>(std::min<long long>(PollIntervalMs, left + 1));
        // Wakes as soon as more of the reply arrives instead of sleeping a whole interval blindly.
        commPort_->WaitForMoreInput(slice);
    }
}

void CBootloadPort::SetRTS()
{
    rtsState_ = 1;
    if (commPort_ != nullptr)
        commPort_->SetRTS(1);
}

void CBootloadPort::ClearRTS()
{
    rtsState_ = 0;
    if (commPort_ != nullptr)
        commPort_->SetRTS(0);
}

int CBootloadPort::FlushComm()
{
    if (commPort_ == nullptr) {
        CriticalError("Comm port closed", "FlushComm");
        return 0;
    }
    commPort_->Flush();
    uint8_t scratch[16];
    uint32_t read = 0;
    do {
        if (!commPort_->ReadPort(scratch, sizeof scratch, read))
            break;
    } while (read > 0);
    return 1;
}

void CBootloadPort::ClearTargetInfo()
{
    bootloaderMajor_ = 0;
    bootloaderMinor_ = 0;
    processorType_.clear();
    patchActive_ = 0;
}

int CBootloadPort::SwitchSupply(const char* command, const char* name, const char* startText, const char* doneText)
{
    if (commPort_ == nullptr)
        return Fail(Format("%s() called while comm port closed", name));
    if (!quiet_)
        SendLine(startText);
    ClearTargetInfo();
    ClearRTS();
    FlushComm();
    Pause(100);
    // The adapter never acknowledges, but a write the system refuses means it is not there.
    if (!WriteText(command))
        return 0;
    Pause(100);
    FlushComm();
    if (!quiet_)
        SendLine(doneText);
    return 1;
}

int CBootloadPort::PowerOff()
{
    return SwitchSupply(PowerOffCommand, "PowerOff", "Powering down target", "Target powered down");
}

int CBootloadPort::PowerOn()
{
    return SwitchSupply(PowerOnCommand, "PowerOn", "Powering up target", "Target powered up");
}

void CBootloadPort::ResetPassword()
{
    password_.fill(0xFF);
}

}  // namespace vantor
