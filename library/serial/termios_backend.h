// Serial devices through termios: real UARTs, USB serial adapters and pseudo-terminals.
#pragma once

#include <linux/serial.h>
#include <termios.h>

#include "comm_backend.h"

namespace vantor {

class TermiosBackend final : public CommBackend {
public:
    ~TermiosBackend() override;

    bool OpenDevice(const std::string& name, std::string& reason) override;
    bool ReadLineSettings() override;
    bool ApplyLineSettings(int32_t baudRate) override;
    bool ApplyTimeouts() override;
    void CloseDevice() override;
    bool Read(uint8_t* buffer, uint32_t wanted, uint32_t& got, int& error) override;
    bool Write(const uint8_t* data, uint32_t count, uint32_t& written, int& error) override;
    void PurgeOutput() override;
    void PurgeInput() override;
    bool SetDtr(bool level) override;
    bool SetRts(bool level) override;
    bool GetStatus(uint32_t& errors, CommQueueStatus& queue) override;
    bool GetModemStatus(uint32_t& bits) override;
    bool WaitReadable(int timeoutMs) override;

private:
    bool SetModemLine(int line, bool level);
    uint32_t TakeLineErrors();

    int fd_ = -1;
    bool pseudoTerminal_ = false;
    termios settings_{};
    bool haveCounts_ = false;
    serial_icounter_struct counts_{};  // line-error counters at the last GetStatus
};

}  // namespace vantor
