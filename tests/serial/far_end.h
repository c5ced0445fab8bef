// The other end of the line, so that one table of tests can run against every backend: the
// master side of a pseudo-terminal for termios, a scripted RFC 2217 server for the network.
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

std::unique_ptr<FarEnd> MakePtyFarEnd();
std::unique_ptr<FarEnd> MakeRfc2217FarEnd();

}  // namespace vantor::test
