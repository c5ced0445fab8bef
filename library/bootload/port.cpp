// The port object itself: opening and closing, raw writes and timed reads, pauses, RTS, flushing,
// the notification channel and the stop points of stoppable operations.
#include <algorithm>

#include "bootload/adapter_access.h"
#include "bootload/bootload_port.h"
#include "bootload/packet_loader_protocol.h"
#include "bootload/rom_loader_protocol.h"
#include "platform/format.h"
#include "platform/stop_request.h"

namespace vantor {

namespace {
constexpr int MaxEventsPerPass = 100;
// How often the window gets its events while we wait or pause: often enough that it repaints and
// answers its close button without a visible lag.
constexpr int DispatchIntervalMs = 10;
}  // namespace

CBootloadPort::CBootloadPort()
    : access_(std::make_unique<AdapterAccess>(host_)),
      protocol_(std::make_unique<RomLoaderProtocol>(link_, RomLoaderFamily))
{
    password_.fill(0xFF);
    LearnPart();
}

CBootloadPort::~CBootloadPort() = default;

void CBootloadPort::SetLoaderFamily(const LoaderFamily& family)
{
    if (family.packet != nullptr)
        protocol_ = std::make_unique<PacketLoaderProtocol>(link_, family);
    else
        protocol_ = std::make_unique<RomLoaderProtocol>(link_, family);
    profile_.family = &family;
    DiscardPatch();
    password_.fill(0xFF);
    memoryPage_ = 0;
    automatic_ = false;
    familyFound_ = true;
    ClearTargetInfo();
}

int CBootloadPort::Fail(int32_t kind, std::string text)
{
    // Once stopped, every step on the way out fails; the stop is what the caller must read.
    if (!stopped_) {
        lastError_ = std::move(text);
        lastErrorKind_ = kind;
    }
    return 0;
}

int CBootloadPort::FailWithin(std::string text)
{
    return Fail(lastErrorKind_, std::move(text));
}

bool CBootloadPort::StopHere()
{
    if (stopped_)
        return true;
    if (!stoppable_ || !platform::TakeStopRequest())
        return false;
    stopped_ = true;
    lastError_ = StoppedText;
    lastErrorKind_ = VantorFailureStopped;
    return true;
}

int CBootloadPort::FailStopped(std::string text)
{
    lastError_ = std::move(text);
    lastErrorKind_ = VantorFailureStopped;
    return 0;
}

CBootloadPort::StoppableRun::StoppableRun(CBootloadPort& port) : port_(port)
{
    port_.stoppable_ = true;
    port_.stopped_ = false;
}

CBootloadPort::StoppableRun::~StoppableRun()
{
    // What runs next (PowerOff to leave the target safe) is not part of the stopped operation.
    port_.stoppable_ = false;
    port_.stopped_ = false;
}

int CBootloadPort::FailWithCommError()
{
    if (commPort_ != nullptr)
        return Fail(VantorFailurePort, commPort_->ErrorText());
    return FailWithin(lastError_);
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

int CBootloadPort::Pause(uint32_t milliseconds)
{
    if (StopHere())
        return 0;
    const std::chrono::milliseconds length(milliseconds);
    if (!platform::CanDispatch(registration_.window)) {
        platform::SleepFor(length);
        return StopHere() ? 0 : 1;
    }
    // The adapter's pauses add up to more than a second at every target start: the window runs
    // during them as it does while we wait for the target, and a stop can end them. The pause
    // asks the clock for exactly its length in slices and ends at its deadline; a slow dispatch
    // makes it end early by the clock rather than late.
    const auto deadline = platform::Now() + length;
    auto unslept = length;
    while (unslept.count() > 0 && platform::Now() < deadline) {
        platform::DispatchPendingEvents(registration_.window, MaxEventsPerPass);
        if (StopHere())
            return 0;
        if (platform::Now() >= deadline)
            break;
        const auto slice = std::min(unslept, std::chrono::milliseconds(DispatchIntervalMs));
        platform::SleepFor(slice);
        unslept -= slice;
    }
    return 1;
}

int CBootloadPort::Open(const std::string& portName, int32_t baudRate)
{
    DiscardPatch();
    CloseSerialPort();
    // Another port may lead to another board: nothing known of this one's flash carries over.
    massErases_ = 0;
    erasePending_ = false;
    erasedFlash_ = false;
    auto port = std::make_unique<CCommPort>();
    if (!port->Open(portName, baudRate)) {
        lastError_ = port->ErrorText();
        lastErrorKind_ = VantorFailurePort;
        SendLog(NotifyLogHost,
                Format("; Couldn't open %s at %ld baud\n", portName.c_str(), static_cast<long>(baudRate)));
        return 0;
    }
    commPort_ = std::move(port);
    SendLog(NotifyLogHost, Format("Opened port %s at %ld baud\n", portName.c_str(), static_cast<long>(baudRate)));
    protocol_->StartSession(false);
    // A loader already running may hold any page from an earlier session.
    memoryPage_.reset();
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
    // A stopped operation sends nothing further, whichever step would go on.
    if (stopped_)
        return 0;
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "CCommPort::WritePort\nPort not open, write failed");
    uint32_t written = 0;
    if (!commPort_->WritePort(data, count, written))
        return FailWithCommError();
    SendLog(NotifyLogHost, ".");
    return 1;
}

int CBootloadPort::ReadPort(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs)
{
    read = 0;
    if (count == 0)
        return 1;
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "Called CBootloadPort::ReadPort() with comm-port closed");
    if (!WaitForBytes(count, timeoutMs)) {
        uint32_t errors = 0;
        CommQueueStatus queue;
        if (commPort_ != nullptr)
            commPort_->GetStatus(errors, queue);
        return Fail(VantorFailureNoAnswer, Format("Comm receive timed-out, %d bytes available (%08lX)",
                                                  static_cast<int>(queue.cbInQue), static_cast<unsigned long>(errors)));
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
        if (StopHere())
            return 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        const int slice = static_cast<int>(std::min<long long>(DispatchIntervalMs, left + 1));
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
    massErases_ = 0;
    erasePending_ = false;
    erasedFlash_ = false;
    unlocked_ = false;
    versionBytes_ = {};
    versionBytesKnown_ = false;
    deviceId_ = 0;
    packetPart_ = nullptr;
    infoALocked_ = true;
    LearnPart();
}

void CBootloadPort::ResetPassword()
{
    password_.fill(0xFF);
}

}  // namespace vantor
