// Serial ports on the network: a serial device server (or the simulator) reached by TCP with Telnet
// and the COM Port Control Option (RFC 2217), for port names rfc2217://host:port. The line
// settings, DTR, RTS, purges and the modem and line state travel as Telnet subnegotiations in the
// same stream as the data, so they take effect in order with it.
#pragma once

#include <functional>
#include <string>

#include "comm_backend.h"
#include "rfc2217_protocol.h"

namespace vantor {

struct Rfc2217Timeouts {
    int connectMs = 5000;
    // For each answer of the server to a negotiation or command.
    int answerMs = 2000;
    // A write that the server does not take for this long fails; the line itself never stalls.
    int writeStallMs = 10000;
};

class Rfc2217Backend final : public CommBackend {
public:
    explicit Rfc2217Backend(Rfc2217Timeouts timeouts = {});
    ~Rfc2217Backend() override;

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

    // What went wrong last, in words (the port's own texts are fixed): for tests and traces.
    const std::string& Problem() const { return problem_; }

private:
    bool Connect(const std::string& host, uint16_t port, std::string& reason);
    bool Negotiate(std::string& reason);
    // Takes what the server has sent without waiting; false once the connection is gone.
    bool Drain();
    // Waits until done holds, the time-out passes or the connection drops; returns done().
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    bool Send(const std::vector<uint8_t>& bytes);
    bool SendReplies();
    bool WaitForAnswer(uint8_t command, const std::function<bool(const ComPortAnswer&)>& matches,
                       ComPortAnswer& answer);
    bool SetControl(uint8_t value);
    void Lose(int error, const std::string& problem);
    bool Lost() const { return lostError_ != 0; }

    Rfc2217Timeouts timeouts_;
    int fd_ = -1;
    Rfc2217Protocol protocol_;
    int lostError_ = 0;  // errno-style reason once the connection is gone
    std::string problem_;
    // Servers that leave a kind of command unanswered once are not waited for again, until an
    // answer of that kind turns up after all.
    bool controlUnanswered_ = false;
    bool modemUnanswered_ = false;
    bool purgeUnanswered_ = false;
};

}  // namespace vantor
