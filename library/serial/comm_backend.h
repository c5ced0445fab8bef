// The seam between CCommPort and the operating system's way of reaching a serial line. CCommPort
// keeps the texts, the remembered line states and its own input queue; a backend only does the
// platform work and says whether it worked, with an errno-style code where the caller prints one.
//
// Two backends stand behind it: termios for devices (real UARTs, USB serial adapters and the
// simulator's pseudo-terminals) and RFC 2217 for rfc2217://host:port names (serial device servers
// and the simulator's network server). CCommPort drives one through this order: OpenDevice,
// ReadLineSettings, ApplyLineSettings, ApplyTimeouts, then any of the line operations, and
// CloseDevice at the end or after any failed step. One thread, one call at a time.
//
// Three kinds of line recur below:
// - A pseudo-terminal has no wire: no parity, no modem lines, no line-error counters. Its driver
//   refuses TIOCMBIS, TIOCMBIC, TIOCMGET and TIOCGICOUNT with ENOTTY. The calls built on them fail
//   (or report nothing) as described per call, and CCommPort follows its usual failure paths.
// - A network port carries data, the line settings, DTR, RTS, purges and the modem and line state
//   in one TCP stream; each request is confirmed by an answer of the server, waited for within the
//   backend's answer time-out.
// - After a hang-up (a pty whose other side closed, a USB adapter unplugged, a server that closed
//   or lost the connection) nothing more will arrive: WaitReadable says so at once, Read fails
//   once the input is used up, Write and the line operations fail, and nothing blocks for longer
//   than its own time-out. The port stays open until CCommPort closes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wire_trace.h"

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

// What a wait for input found.
enum class WaitResult {
    Readable,  // Read gives at least one byte now
    TimedOut,  // the time passed without input
    HungUp,    // the far end is gone and nothing is left to read
};

class CommBackend {
public:
    virtual ~CommBackend() = default;

    // Where the backend writes what it finds out beyond yes and no (what a server granted or
    // refused, a lost connection, a restore that failed), as lines of the wire trace. The trace
    // belongs to the caller and outlives the backend; null, the default, when tracing is off.
    void SetTrace(const platform::WireTrace* trace) { trace_ = trace; }

    // Opens the device that name denotes for this port alone and returns true. The open must not
    // wait for carrier or any modem line. On failure returns false, reason one line for the user
    // (the system's text where there is one), and nothing stays open. Termios: the path of
    // DevicePathForPortName, O_NOCTTY, then TIOCEXCL and an exclusive flock, so that a second open
    // fails with "In use by another program (" and the text of EBUSY. Network: connects and
    // negotiates the COM port option within the connect time-out; one host at a time is the
    // server's rule, and a server that closes a second connection makes it fail with "The server
    // closed the connection during Telnet negotiation" and what the server said, or else that the
    // port is likely in use by another program.
    virtual bool OpenDevice(const std::string& name, std::string& reason) = 0;

    // Reads the device's current line settings and keeps them as the base for ApplyLineSettings
    // (termios: and as what CloseDevice restores). False when the device cannot tell; CCommPort
    // then closes it and reports "Couldn't get comm state". Network: the server's rate, data size,
    // parity and stop size, asked during OpenDevice (a server that closes the connection then
    // fails the open); a server that leaves COM port commands unanswered fails here.
    virtual bool ReadLineSettings() = 0;

    // Sets baudRate, 8 data bits, even parity checked on input, one stop bit, no flow control,
    // raw bytes, and returns true when all of it took. False otherwise; CCommPort then closes the
    // device and reports "Couldn't set comm state to N baud". Termios: standard rates through
    // cfsetspeed, other rates through termios2, which a driver may lack (ENOTTY or EINVAL): then
    // only the standard rates can be had. A pty forces 8 bits without parity and that is accepted.
    // Network: each setting must come back from the server as asked; the trace names any other.
    virtual bool ApplyLineSettings(int32_t baudRate) = 0;

    // Makes Read return at once with what is buffered and Write wait without a time-out of the
    // line's own. False when refused: CCommPort's "SetCommTimeouts failed", which Open ignores.
    // Network: nothing to tell the server; false only once the connection is gone.
    virtual bool ApplyTimeouts() = 0;

    // Leaves the device as it was found and releases it, so that any program may open it next.
    // Never fails and never waits on a far end that is gone; safe after a failed open and twice.
    // Termios: restores the settings ReadLineSettings read (also when ApplyLineSettings failed
    // half-way), after the output has drained, then gives up exclusive mode and the lock.
    // Network: closes the connection; the server keeps the settings until the next host's.
    virtual void CloseDevice() = 0;

    // Copies at most wanted bytes of the input received so far into buffer, sets got and returns
    // true at once, with got 0 when nothing is there: it never waits. After a hang-up, once the
    // input is used up, returns false with error set (EIO for a device whose other side is gone,
    // the connection's errno, ECONNRESET when the server closed it), which CCommPort prints in
    // "ReadPort failed, %08lX". Other failures: false with the system's errno.
    virtual bool Read(uint8_t* buffer, uint32_t wanted, uint32_t& got, int& error) = 0;

    // Hands count bytes on and returns true once the driver or the network has taken all of them
    // (written == count); it waits while buffers are full, without a time-out of its own on a
    // device (flow control is off, so a UART always drains). False with written the bytes taken
    // and error set when the other side is gone (EIO on a device, the connection's errno) or, on
    // the network, when the server took nothing for the write-stall time-out (ETIMEDOUT). A write
    // right after a server closed may still succeed: sent bytes count as sent until the loss shows.
    virtual bool Write(const uint8_t* data, uint32_t count, uint32_t& written, int& error) = 0;

    // Drops output not sent yet; nothing is reported. Termios on a real port: tcflush(TCOFLUSH).
    // On a pty and the network, bytes handed on count as sent and nothing happens: a purge there
    // would race the far end's reading of the last command, which on a wire has long gone out.
    virtual void PurgeOutput() = 0;

    // Drops the input received so far: afterwards Read gives only what the far end sent after
    // the purge. Nothing is reported. Termios: tcflush(TCIFLUSH). Network: asks the server to
    // purge its receive buffer and drops what arrives before the answer, waiting at most the
    // answer time-out (then only what had arrived is dropped).
    virtual void PurgeInput() = 0;

    // Drive DTR or RTS to level; true once done. Termios: TIOCMBIS or TIOCMBIC; on a pty they fail
    // with ENOTTY and so do these, which CCommPort reports as "Couldn't set RTS on port ..." and
    // its Open ignores. Network: SET-CONTROL, true only when the server confirms the level; a
    // server that does not confirm costs one answer time-out, later requests fail at once until a
    // confirmation turns up. False after a hang-up.
    virtual bool SetDtr(bool level) = 0;
    virtual bool SetRts(bool level) = 0;
    // Whether DTR and RTS keep their levels when the port closes. A serial port drops both on the
    // last close (termios HUPCL); with the lines wired to the target's reset that would hold it
    // in reset once the program has ended. Backends that cannot choose ignore it.
    virtual void KeepLinesOnClose(bool /*keep*/) {}

    // Sets errors to the CommErrorFlags seen since the last call (which clears them) and
    // queue.cbInQue to what Read would give now (cbOutQue to unsent output where known, else 0).
    // Termios: FIONREAD, TIOCOUTQ and the growth of the TIOCGICOUNT counters; a pty has no
    // counters (ENOTTY), so its flags stay 0. After a hang-up false once nothing is left to read
    // (a hung-up tty refuses FIONREAD with EIO), reported as "Unable to clear comm errors".
    virtual bool GetStatus(uint32_t& errors, CommQueueStatus& queue) = 0;

    // Sets bits to the modem input lines now (ModemStatusBits) and returns true. Termios: TIOCMGET;
    // a pty fails with ENOTTY, which CCommPort reports as "Unable to get comm status" with bits 0,
    // so a poll of the target's signal on CTS fails with its own text there. Network: the lines the
    // server last notified, after a round trip that brings in every change it saw before.
    // False after a hang-up.
    virtual bool GetModemStatus(uint32_t& bits) = 0;

    // Waits at most timeoutMs for input: Readable as soon as Read would give a byte (at once when
    // one is there), TimedOut when the time passed without, HungUp as soon as the far end is seen
    // gone with nothing left to read. It neither spins nor waits past its time-out; a caller that
    // goes on waiting on a hung-up line must pace itself (CCommPort::WaitForMoreInput does).
    // Termios: poll, where POLLHUP or POLLERR without queued input is the hang-up. Network: the
    // connection closed or failed.
    virtual WaitResult WaitReadable(int timeoutMs) = 0;

protected:
    bool Tracing() const { return trace_ != nullptr; }
    void Note(std::string_view text) const
    {
        if (trace_ != nullptr)
            trace_->Note(text);
    }

private:
    const platform::WireTrace* trace_ = nullptr;
};

}  // namespace vantor
