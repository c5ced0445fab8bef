#include "serial/comm_port.h"

#include <algorithm>
#include <chrono>

#include "platform/format.h"
#include "platform/platform.h"
#include "platform/wire_trace.h"
#include "serial/backend_factory.h"

namespace vantor {

CCommPort::CCommPort() = default;

CCommPort::~CCommPort()
{
    Close();
}

int CCommPort::Fail(std::string text)
{
    if (trace_ != nullptr)
        trace_->Note(text);
    lastError_ = std::move(text);
    return 0;
}

int CCommPort::Open(const std::string& portName, int32_t baudRate)
{
    Close();
    baudRate_ = baudRate;
    openedBaudRate_ = baudRate;
    portName_ = portName;

    // Started before the device is opened: a network port's negotiation is worth seeing, and
    // the stamps count from the moment the user's open began.
    trace_ = platform::WireTrace::Start();
    if (trace_ != nullptr)
        trace_->Note(Format("open %s at %ld baud", portName.c_str(), static_cast<long>(baudRate)));
    auto backend = MakeCommBackend(portName);
    backend->SetTrace(trace_.get());
    std::string reason;
    if (!backend->OpenDevice(portName, reason))
        return Fail(Format("Couldn't open %s\n%s", portName.c_str(), reason.c_str()));
    if (!backend->ReadLineSettings()) {
        backend->CloseDevice();
        return Fail(Format("Couldn't get comm state for %s", portName.c_str()));
    }
    if (!backend->ApplyLineSettings(baudRate)) {
        backend->CloseDevice();
        return Fail(
            Format("Couldn't set comm state to %ld baud for %s", static_cast<long>(baudRate), portName.c_str()));
    }
    backend_ = std::move(backend);

    // Failures here only leave their text: the port is usable without them.
    SetTimeouts();
    SetDTR(dtrState_);
    SetRTS(rtsState_);
    return 1;
}

void CCommPort::Close()
{
    if (backend_ == nullptr)
        return;
    backend_->CloseDevice();
    backend_.reset();
    received_.clear();
    if (trace_ != nullptr)
        trace_->Note("closed");
}

int CCommPort::SetBaudRate(int32_t baudRate)
{
    if (backend_ == nullptr)
        return Fail("CCommPort::SetBaudRate\nPort not open, action failed");
    if (trace_ != nullptr)
        trace_->Note(Format("rate %ld baud", static_cast<long>(baudRate)));
    if (!backend_->ApplyLineSettings(baudRate)) {
        // A backend may have taken part of the request: ask again for the rate we had.
        backend_->ApplyLineSettings(baudRate_);
        return Fail(
            Format("Couldn't set comm state to %ld baud for %s", static_cast<long>(baudRate), portName_.c_str()));
    }
    baudRate_ = baudRate;
    return 1;
}

int CCommPort::SetTimeouts()
{
    if (backend_ == nullptr || !backend_->ApplyTimeouts())
        return Fail("SetCommTimeouts failed");
    return 1;
}

int CCommPort::ReadPort(uint8_t* buffer, uint32_t wanted, uint32_t& read)
{
    if (backend_ == nullptr) {
        read = 0;
        return Fail("CCommPort::ReadPort\nPort not open, read failed");
    }
    const uint32_t queued = static_cast<uint32_t>(std::min<size_t>(received_.size(), wanted));
    std::copy_n(received_.begin(), queued, buffer);
    received_.erase(received_.begin(), received_.begin() + queued);
    read = queued;
    if (read == wanted)
        return 1;
    uint32_t fresh = 0;
    int error = 0;
    const bool ok = backend_->Read(buffer + read, wanted - read, fresh, error);
    if (trace_ != nullptr && fresh > 0)
        trace_->Bytes("rx", buffer + read, fresh);
    read += fresh;
    if (!ok)
        return Fail(Format("ReadPort failed, %08lX", static_cast<unsigned long>(error)));
    return 1;
}

int CCommPort::WritePort(const uint8_t* data, uint32_t count, uint32_t& written)
{
    if (backend_ == nullptr) {
        written = 0;
        return Fail("CCommPort::WritePort\nPort not open, write failed");
    }
    int error = 0;
    if (trace_ != nullptr && count > 0)
        trace_->Bytes("tx", data, count);
    if (!backend_->Write(data, count, written, error))
        return Fail(Format("WritePort failed, %08lX", static_cast<unsigned long>(error)));
    return 1;
}

int CCommPort::Flush()
{
    if (backend_ == nullptr)
        return Fail("CCommPort::Flush\nPort not open, flush failed");
    if (trace_ != nullptr)
        trace_->Note("purge");
    backend_->PurgeOutput();
    backend_->PurgeInput();
    received_.clear();
    return 1;
}

int CCommPort::SetDTR(int state)
{
    dtrState_ = state;
    if (backend_ == nullptr)
        return Fail("CCommPort::SetDTR\nPort not open, action failed");
    if (trace_ != nullptr)
        trace_->Note(state != 0 ? "DTR high" : "DTR low");
    if (!backend_->SetDtr(state != 0))
        return Fail(
            Format(state != 0 ? "Couldn't set DTR on port %s" : "Couldn't clear DTR on port %s", portName_.c_str()));
    return 1;
}

void CCommPort::KeepLinesOnClose(bool keep)
{
    if (backend_ != nullptr)
        backend_->KeepLinesOnClose(keep);
}

int CCommPort::SetRTS(int state)
{
    rtsState_ = state;
    if (backend_ == nullptr)
        return Fail("CCommPort::SetRTS\nPort not open, action failed");
    if (trace_ != nullptr)
        trace_->Note(state != 0 ? "RTS high" : "RTS low");
    if (!backend_->SetRts(state != 0))
        return Fail(
            Format(state != 0 ? "Couldn't set RTS on port %s" : "Couldn't clear RTS on port %s", portName_.c_str()));
    return 1;
}

int CCommPort::GetStatus(uint32_t& errors, CommQueueStatus& queue)
{
    if (backend_ == nullptr)
        return Fail("CCommPort::GetStatus\nPort not open, action failed");
    if (!backend_->GetStatus(errors, queue))
        return Fail("Unable to clear comm errors");
    queue.cbInQue += static_cast<uint32_t>(received_.size());
    return 1;
}

int CCommPort::GetCommModemStatus(uint32_t& bits)
{
    bits = 0;
    if (backend_ == nullptr)
        return Fail("CCommPort::GetCommModemStatus\nPort not open, action failed");
    if (!backend_->GetModemStatus(bits)) {
        bits = 0;
        return Fail("Unable to get comm status");
    }
    return 1;
}

void CCommPort::TakeReceivedBytes()
{
    uint8_t chunk[256];
    for (;;) {
        uint32_t got = 0;
        int error = 0;
        if (!backend_->Read(chunk, sizeof chunk, got, error) || got == 0)
            return;
        if (trace_ != nullptr)
            trace_->Bytes("rx", chunk, got);
        received_.insert(received_.end(), chunk, chunk + got);
    }
}

bool CCommPort::WaitForMoreInput(int timeoutMs)
{
    if (backend_ == nullptr)
        return false;
    const auto deadline = platform::Now() + std::chrono::milliseconds(timeoutMs);
    TakeReceivedBytes();
    switch (backend_->WaitReadable(timeoutMs)) {
    case WaitResult::Readable: TakeReceivedBytes(); return true;
    case WaitResult::TimedOut: return false;
    case WaitResult::HungUp: break;
    }
    // Nothing will come, and the backend said so at once: callers poll in a loop until their
    // deadline, which must not turn into spinning.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - platform::Now());
    if (left.count() > 0)
        platform::SleepFor(left);
    return false;
}

}  // namespace vantor
