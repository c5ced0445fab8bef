#include "serial/win32_backend.h"

#include "platform/format.h"
#include "platform/system_text_win32.h"
#include "serial/port_names.h"

namespace vantor {

namespace {

// A device path of a Unix pseudo-terminal reached through Wine's drive for the root folder.
bool IsPseudoTerminalPath(const std::string& path)
{
    return path.find("\\dev\\pts\\") != std::string::npos || path.find("/dev/pts/") != std::string::npos;
}

}  // namespace

Win32Backend::~Win32Backend()
{
    CloseDevice();
}

bool Win32Backend::OpenDevice(const std::string& name, std::string& reason)
{
    CloseDevice();
    const std::string path = DevicePathForPortName(name);
    // Share mode 0: a second open, by this or any program, fails with ERROR_ACCESS_DENIED.
    handle_ = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!Open()) {
        reason = platform::WindowsErrorText(::GetLastError());
        return false;
    }
    pseudoTerminal_ = IsPseudoTerminalPath(path);
    haveOriginal_ = false;
    dtr_ = rts_ = true;
    haveHeld_ = false;
    readError_ = 0;
    pendingErrors_ = 0;
    return true;
}

bool Win32Backend::ReadLineSettings()
{
    if (!Open())
        return false;
    settings_ = DCB{};
    settings_.DCBlength = sizeof(DCB);
    if (::GetCommState(handle_, &settings_) == FALSE)
        return false;
    original_ = settings_;
    haveOriginal_ = true;
    return true;
}

bool Win32Backend::ApplyLineSettings(int32_t baudRate)
{
    if (!Open())
        return false;
    // Every field not set here keeps what the device reported (XonLim, XoffLim, the upper flags).
    DCB dcb = settings_;
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    // The lines stay where they are: a rate change in the middle of a session (direct wiring moves
    // the loader to 38400) must not pulse the target's reset or TEST pin. Right after the open
    // both are asserted, as a tty's are on Linux.
    dcb.fDtrControl = dtr_ ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = rts_ ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = 0;
    dcb.wReserved = 0;
    dcb.ByteSize = 8;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = 0;
    dcb.EofChar = 0;
    dcb.EvtChar = 0;
    if (::SetCommState(handle_, &dcb) != FALSE)
        return true;
    const DWORD error = ::GetLastError();
    // Wine on a pseudo-terminal: the pty drops the parity bit, Wine reads the settings back,
    // finds parity missing and refuses with ERROR_INVALID_PARAMETER (from the second open on).
    // A line without a wire has no parity to check, so that refusal is accepted, but only once
    // the same settings without parity took and read back as asked; a real port that refuses
    // any other setting still fails.
    if (error != ERROR_INVALID_PARAMETER)
        return false;
    DCB withoutParity = dcb;
    withoutParity.fParity = 0;
    withoutParity.Parity = NOPARITY;
    if (::SetCommState(handle_, &withoutParity) == FALSE || !SettledWithoutParity(dcb))
        return false;
    if (Tracing())
        Note(Format("the device refused even parity (error %lu); it runs without parity, as a line without a "
                    "wire does",
                    error));
    return true;
}

bool Win32Backend::SettledWithoutParity(const DCB& wanted) const
{
    DCB now{};
    now.DCBlength = sizeof(DCB);
    if (::GetCommState(handle_, &now) == FALSE)
        return false;
    return now.BaudRate == wanted.BaudRate && now.ByteSize == wanted.ByteSize && now.StopBits == wanted.StopBits &&
           now.fOutxCtsFlow == 0 && now.fOutxDsrFlow == 0 && now.fOutX == 0 && now.fInX == 0 &&
           now.fRtsControl != RTS_CONTROL_HANDSHAKE && now.fDtrControl != DTR_CONTROL_HANDSHAKE;
}

bool Win32Backend::SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant)
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = interval;
    timeouts.ReadTotalTimeoutMultiplier = multiplier;
    timeouts.ReadTotalTimeoutConstant = constant;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    return ::SetCommTimeouts(handle_, &timeouts) != FALSE;
}

bool Win32Backend::ApplyTimeouts()
{
    // A read returns at once with what has arrived, possibly nothing; a write has no time-out.
    return Open() && SetReadTimeouts(MAXDWORD, 0, 0);
}

void Win32Backend::CloseDevice()
{
    if (!Open())
        return;
    // The next program finds the port's rate and format as they were before the open; the lines
    // keep their levels here (the original's DTR and RTS control would pulse them on the way out).
    // What happens to DTR and RTS when the handle closes is the driver's affair: Windows' serial
    // drivers usually lower both, whatever KeepLinesOnClose asked.
    if (haveOriginal_) {
        DCB restore = original_;
        restore.fDtrControl = dtr_ ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
        restore.fRtsControl = rts_ ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        if (::SetCommState(handle_, &restore) == FALSE && Tracing())
            Note(Format("the port's settings could not be restored (error %lu)", ::GetLastError()));
    }
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    haveHeld_ = false;
    readError_ = 0;
}

bool Win32Backend::Read(uint8_t* buffer, uint32_t wanted, uint32_t& got, int& error)
{
    got = 0;
    if (!Open()) {
        error = static_cast<int>(ERROR_INVALID_HANDLE);
        return false;
    }
    if (wanted == 0)
        return true;
    if (haveHeld_) {
        buffer[0] = held_;
        haveHeld_ = false;
        got = 1;
        ++buffer;
        --wanted;
        if (wanted == 0)
            return true;
    }
    DWORD read = 0;
    if (::ReadFile(handle_, buffer, wanted, &read, nullptr) == FALSE) {
        const DWORD failure = ::GetLastError();
        if (got > 0)
            return true;
        error = static_cast<int>(failure);
        return false;
    }
    got += read;
    if (got == 0 && readError_ != 0) {
        error = static_cast<int>(readError_);
        return false;
    }
    return true;
}

bool Win32Backend::Write(const uint8_t* data, uint32_t count, uint32_t& written, int& error)
{
    written = 0;
    if (!Open()) {
        error = static_cast<int>(ERROR_INVALID_HANDLE);
        return false;
    }
    while (written < count) {
        DWORD put = 0;
        if (::WriteFile(handle_, data + written, count - written, &put, nullptr) == FALSE) {
            error = static_cast<int>(::GetLastError());
            return false;
        }
        if (put == 0) {
            error = static_cast<int>(ERROR_WRITE_FAULT);
            return false;
        }
        written += put;
    }
    return true;
}

void Win32Backend::PurgeOutput()
{
    // On a pseudo-terminal bytes handed on count as sent: a purge would race the far end's
    // reading of the last command, which on a wire has long gone out.
    if (Open() && !pseudoTerminal_)
        ::PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
}

void Win32Backend::PurgeInput()
{
    if (!Open())
        return;
    haveHeld_ = false;
    ::PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
}

bool Win32Backend::SetDtr(bool level)
{
    // Wine on a pseudo-terminal refuses with ERROR_NOT_SUPPORTED, as the pty has no modem lines.
    if (!Open() || ::EscapeCommFunction(handle_, level ? SETDTR : CLRDTR) == FALSE)
        return false;
    dtr_ = level;
    return true;
}

bool Win32Backend::SetRts(bool level)
{
    if (!Open() || ::EscapeCommFunction(handle_, level ? SETRTS : CLRRTS) == FALSE)
        return false;
    rts_ = level;
    return true;
}

bool Win32Backend::GetStatus(uint32_t& errors, CommQueueStatus& queue)
{
    if (!Open())
        return false;
    DWORD flags = 0;
    COMSTAT status{};
    if (::ClearCommError(handle_, &flags, &status) == FALSE)
        return false;
    // The CE_ bits have the values of CommErrorFlags.
    errors = (flags | pendingErrors_) & (CE_RXOVER | CE_OVERRUN | CE_RXPARITY | CE_FRAME | CE_BREAK);
    pendingErrors_ = 0;
    queue.cbInQue = status.cbInQue + (haveHeld_ ? 1U : 0U);
    queue.cbOutQue = status.cbOutQue;
    return true;
}

bool Win32Backend::GetModemStatus(uint32_t& bits)
{
    bits = 0;
    DWORD status = 0;
    // Wine on a pseudo-terminal refuses with ERROR_NOT_SUPPORTED.
    if (!Open() || ::GetCommModemStatus(handle_, &status) == FALSE)
        return false;
    bits = status & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
    return true;
}

// WaitCommEvent cannot be had under Wine on a pseudo-terminal, so the wait is a read of one byte
// with a total time-out: with the interval and the multiplier at MAXDWORD, ReadFile returns as
// soon as a byte is there, or after the constant with none. The byte is kept for Read.
WaitResult Win32Backend::WaitReadable(int timeoutMs)
{
    if (!Open())
        return WaitResult::HungUp;
    if (haveHeld_)
        return WaitResult::Readable;
    DWORD flags = 0;
    COMSTAT status{};
    if (::ClearCommError(handle_, &flags, &status) == FALSE) {
        // The device is gone (under Wine, a pseudo-terminal whose master closed; a USB adapter
        // pulled out): the timed read below would run out its time and then report nothing.
        readError_ = ::GetLastError();
        if (readError_ == 0)
            readError_ = ERROR_GEN_FAILURE;
        return WaitResult::HungUp;
    }
    // ClearCommError clears the error flags: they are kept for the next GetStatus.
    pendingErrors_ |= flags;
    if (status.cbInQue > 0)
        return WaitResult::Readable;
    if (timeoutMs <= 0)
        return WaitResult::TimedOut;
    // MAXDWORD as the constant would mean "return at once"; a time-out that long is no wait anyway.
    const DWORD constant = static_cast<DWORD>(timeoutMs) >= MAXDWORD ? MAXDWORD - 1 : static_cast<DWORD>(timeoutMs);
    if (!SetReadTimeouts(MAXDWORD, MAXDWORD, constant))
        return WaitResult::TimedOut;
    DWORD read = 0;
    const BOOL ok = ::ReadFile(handle_, &held_, 1, &read, nullptr);
    const DWORD failure = ok ? 0 : ::GetLastError();
    SetReadTimeouts(MAXDWORD, 0, 0);
    if (!ok) {
        readError_ = failure;
        return WaitResult::HungUp;
    }
    if (read == 1) {
        haveHeld_ = true;
        return WaitResult::Readable;
    }
    return WaitResult::TimedOut;
}

}  // namespace vantor
