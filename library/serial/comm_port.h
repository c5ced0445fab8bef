// The library's one access to the serial line: a named port with fixed line settings (8 data bits,
// even parity, one stop bit, no flow control), reads that never wait, DTR and RTS control, and the
// input-queue and modem state. Every operation returns 1 or 0 and leaves a reason on failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wire_trace.h"
#include "serial/comm_backend.h"

namespace vantor {

class CCommPort {
public:
    CCommPort();
    ~CCommPort();
    CCommPort(const CCommPort&) = delete;
    CCommPort& operator=(const CCommPort&) = delete;

    int Open(const std::string& portName, int32_t baudRate);
    void Close();
    bool IsOpen() const { return backend_ != nullptr; }

    int ReadPort(uint8_t* buffer, uint32_t wanted, uint32_t& read);
    int WritePort(const uint8_t* data, uint32_t count, uint32_t& written);
    int Flush();
    int SetDTR(int state);
    int SetRTS(int state);
    // See CommBackend::KeepLinesOnClose.
    void KeepLinesOnClose(bool keep);
    int GetStatus(uint32_t& errors, CommQueueStatus& queue);
    int GetCommModemStatus(uint32_t& bits);
    int SetTimeouts();
    // Sets the open port to another rate with the same framing, for a far end that changed its
    // own (the bootstrap loader's change baud rate command). 0 with the text of a refused rate;
    // the port then keeps the rate it had. OpenedBaudRate stays what Open was given.
    int SetBaudRate(int32_t baudRate);
    void GetErrorText(std::string& text) const { text = lastError_; }
    const std::string& ErrorText() const { return lastError_; }

    // Waits up to timeoutMs for input beyond what is already queued, so that a caller waiting for
    // a whole reply wakes when its next byte arrives rather than spinning on the first. True when
    // more input arrived; false on time-out or when closed. On a line that hung up it sleeps out
    // the time-out (on the library's clock) before returning false, so a caller's wait loop keeps
    // its pace instead of spinning until its deadline.
    bool WaitForMoreInput(int timeoutMs);

    const std::string& PortName() const { return portName_; }
    int32_t BaudRate() const { return baudRate_; }
    int32_t OpenedBaudRate() const { return openedBaudRate_; }
    int DtrState() const { return dtrState_; }
    int RtsState() const { return rtsState_; }

private:
    int Fail(std::string text);
    // Moves what the system has received into our own queue, so that readiness means new input.
    void TakeReceivedBytes();

    std::string portName_ = "None";
    // From the start of the last Open while tracing is on; before backend_, which notes into it
    // until it is gone.
    std::unique_ptr<platform::WireTrace> trace_;
    std::unique_ptr<CommBackend> backend_;  // present exactly while the port is open
    std::vector<uint8_t> received_;         // taken from the system, not yet read by the caller
    int32_t baudRate_ = 300;
    int32_t openedBaudRate_ = 300;
    int dtrState_ = 0;
    int rtsState_ = 0;
    std::string lastError_ = "No error";
};

}  // namespace vantor
