// The seam between CCommPort and the operating system's way of reaching a serial line. CCommPort
// keeps the texts and the remembered line states; a backend only does the platform work and says
// whether it worked, with an error code where the platform gives one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vantor {

// Line-error bits reported by GetStatus, with the values callers print.
enum CommErrorFlags : uint32_t {
    CommErrorRxOver = 0x0001,
    CommErrorOverrun = 0x0002,
    CommErrorRxParity = 0x0004,
    CommErrorFrame = 0x0008,
    CommErrorBreak = 0x0010,
};

// Modem input bits reported by GetCommModemStatus.
enum ModemStatusBits : uint32_t {
    ModemCts = 0x10,
    ModemDsr = 0x20,
    ModemRing = 0x40,
    ModemCarrier = 0x80,
};

// The queue state of GetStatus; callers use the input count only.
struct CommQueueStatus {
    uint32_t cbInQue = 0;
    uint32_t cbOutQue = 0;
};

class CommBackend {
public:
    virtual ~CommBackend() = default;

    // Opens the device exclusively; on failure returns false with a description for the user.
    virtual bool OpenDevice(const std::string& name, std::string& reason) = 0;
    virtual bool ReadLineSettings() = 0;
    virtual bool ApplyLineSettings(int32_t baudRate) = 0;
    virtual bool ApplyTimeouts() = 0;
    virtual void CloseDevice() = 0;

    // Returns at once with what is buffered; error is an errno-style code on failure.
    virtual bool Read(uint8_t* buffer, uint32_t wanted, uint32_t& got, int& error) = 0;
    // Returns once the driver has taken the bytes.
    virtual bool Write(const uint8_t* data, uint32_t count, uint32_t& written, int& error) = 0;
    virtual void PurgeOutput() = 0;
    virtual void PurgeInput() = 0;
    virtual bool SetDtr(bool level) = 0;
    virtual bool SetRts(bool level) = 0;
    // Reads and clears the line-error flags and counts the queues.
    virtual bool GetStatus(uint32_t& errors, CommQueueStatus& queue) = 0;
    virtual bool GetModemStatus(uint32_t& bits) = 0;
    // Waits until input is readable or the time-out passes; true when input is there.
    virtual bool WaitReadable(int timeoutMs) = 0;
};

// Picks the backend for a port name: rfc2217://host:port for network ports, devices otherwise.
std::unique_ptr<CommBackend> MakeCommBackend(const std::string& portName);

}  // namespace vantor
