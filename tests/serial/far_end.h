// The other end of the line, so that one table of tests can run against every backend: the
// master side of a pseudo-terminal for termios, and for the Win32 backend under Wine (through a
// native helper that carries the master's bytes over loopback), a scripted RFC 2217 server for
// the network.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor::test {

class FarEnd {
public:
    virtual ~FarEnd() = default;

    // The name a port opens to reach this far end.
    virtual std::string PortName() const = 0;
    // Bytes towards the port.
    virtual void Send(const std::vector<uint8_t>& bytes) = 0;
    // What came from the port once count bytes came, or what came within a generous bound.
    virtual std::vector<uint8_t> Receive(size_t count) = 0;
    // Goes away for good: the pty's master closes, the server drops the connection.
    virtual void HangUp() = 0;

    // The modem lines as the far end sees and drives them; nothing where the line has none.
    virtual std::optional<bool> Dtr() const { return std::nullopt; }
    virtual std::optional<bool> Rts() const { return std::nullopt; }
    // CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80, as the port's modem status reports them.
    virtual void SetModemInputs(uint8_t /*lines*/) {}
};

#ifdef _WIN32
// A pseudo-terminal on the Linux side, made by the native program at bridgePath (pty_bridge) and
// opened as Z:\dev\pts\N. Throws std::runtime_error when the helper does not report.
std::unique_ptr<FarEnd> MakeWinePtyFarEnd(const std::string& bridgePath);
#else
std::unique_ptr<FarEnd> MakePtyFarEnd();
#endif
std::unique_ptr<FarEnd> MakeRfc2217FarEnd();

}  // namespace vantor::test
