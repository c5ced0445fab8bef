// Serial devices through the Win32 communications functions: COM ports of real UARTs and USB
// serial adapters, and, under Wine, the simulator's pseudo-terminals (Z:\dev\pts\N).
#pragma once

#include <windows.h>

#include "serial/comm_backend.h"

namespace vantor {

class Win32Backend final : public CommBackend {
public:
    Win32Backend() = default;
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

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
    WaitResult WaitReadable(int timeoutMs) override;

private:
    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Everything ApplyLineSettings asks for except the parity, as GetCommState reads it back.
    bool SettledWithoutParity(const DCB& wanted) const;
    bool SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    // A pseudo-terminal under Wine: no wire, so no output to purge (see PurgeOutput).
    bool pseudoTerminal_ = false;
    DCB settings_{};
    // The settings found at the open, given back at the close.
    DCB original_{};
    bool haveOriginal_ = false;
    // The levels the lines were last set to (asserted from the open on).
    bool dtr_ = true;
    bool rts_ = true;
    // One byte taken by WaitReadable's timed read, handed out first by Read.
    bool haveHeld_ = false;
    uint8_t held_ = 0;
    // The failure of a timed read, or the device's refusal of ClearCommError once it is gone,
    // reported by the next Read once nothing is held.
    DWORD readError_ = 0;
    // Line errors that WaitReadable's ClearCommError took, for the next GetStatus.
    DWORD pendingErrors_ = 0;
};

}  // namespace vantor
