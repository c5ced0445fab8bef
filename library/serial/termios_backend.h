// Serial devices through termios: real UARTs, USB serial adapters and pseudo-terminals.
#pragma once

#include <linux/serial.h>
#include <termios.h>

#include "serial/comm_backend.h"
#include "serial/termios_settings.h"

namespace vantor {

class TermiosBackend final : public CommBackend {
public:
    // How a rate without a Bxxx constant is applied; returns false with errno set. Tests replace
    // it to play a driver without termios2.
    using ArbitraryRateSetter = bool (*)(int fd, int32_t baudRate);

    explicit TermiosBackend(ArbitraryRateSetter setArbitraryRate = SetArbitraryBaudRate);
    ~TermiosBackend() override;
    TermiosBackend(const TermiosBackend&) = delete;
    TermiosBackend& operator=(const TermiosBackend&) = delete;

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
    void KeepLinesOnClose(bool keep) override;
    bool GetStatus(uint32_t& errors, CommQueueStatus& queue) override;
    bool GetModemStatus(uint32_t& bits) override;
    WaitResult WaitReadable(int timeoutMs) override;

private:
    bool SetModemLine(int line, bool level);
    uint32_t TakeLineErrors();
    // True once the far side is gone: poll reports a hang-up or an error.
    bool HungUp();
    void RestoreSettings();

    ArbitraryRateSetter setArbitraryRate_;
    int fd_ = -1;
    bool pseudoTerminal_ = false;
    bool hangUpNoted_ = false;
    bool keepLinesOnClose_ = false;
    termios settings_{};
    // The settings found at open, put back by CloseDevice; a rate without a Bxxx constant is kept
    // apart, since the termios record cannot hold it.
    bool haveOriginal_ = false;
    termios original_{};
    int32_t originalArbitraryRate_ = 0;
    bool haveCounts_ = false;
    serial_icounter_struct counts_{};  // line-error counters at the last GetStatus
};

}  // namespace vantor
