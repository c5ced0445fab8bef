// Serial ports on the network: a serial device server (or the simulator) reached by TCP with Telnet
// and the COM Port Control Option (RFC 2217), for port names rfc2217://host:port. The line
// settings, DTR, RTS, purges and the modem and line state travel as Telnet subnegotiations in the
// same stream as the data, so they take effect in order with it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "serial/comm_backend.h"
#include "serial/rfc2217_protocol.h"

namespace vantor {

struct Rfc2217Timeouts {
    // For the whole open: connecting, Telnet negotiation and the line settings.
    int connectMs = 5000;
    // For each answer of the server to a negotiation or command.
    int answerMs = 2000;
    // A write that the server does not take for this long fails; the line itself never stalls.
    int writeStallMs = 10000;
};

// The time-outs of backends made without any given (as MakeCommBackend makes them). Setting them
// returns the ones before, for tests that shorten them and put them back.
Rfc2217Timeouts DefaultRfc2217Timeouts();
Rfc2217Timeouts SetDefaultRfc2217Timeouts(const Rfc2217Timeouts& timeouts);

class Rfc2217Backend final : public CommBackend {
public:
    explicit Rfc2217Backend(Rfc2217Timeouts timeouts = DefaultRfc2217Timeouts());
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
    WaitResult WaitReadable(int timeoutMs) override;

    // What went wrong last, in words (the port's own texts are fixed); each one also goes to the
    // trace as it happens.
    const std::string& Problem() const { return problem_; }

private:
    using Clock = std::chrono::steady_clock;

    bool Connect(const std::string& host, uint16_t port, std::string& reason);
    bool Negotiate(std::string& reason);
    // Asks the server for its rate, data size, parity and stop size (ReadLineSettings's work).
    bool AskLineSettings();
    bool RequestLineSettings(int32_t baudRate);
    // Takes what the server has sent, up to a bounded amount, without waiting; false once the
    // connection is gone.
    bool Drain();
    // Waits until done holds, the time-out (or the open's deadline) passes or the connection drops;
    // returns done().
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    // timeoutMs from now, but no later than the open's deadline while opening.
    Clock::time_point WaitDeadline(int timeoutMs) const;
    bool OpenDeadlinePassed() const;
    // The open's failure text once its deadline passed during step.
    std::string OpenTimedOut(const std::string& step) const;
    // Why the server ended the connection before the COM port option was settled, in its own
    // words where it sent some.
    std::string ClosedDuringNegotiation();
    bool Send(const std::vector<uint8_t>& bytes);
    bool SendReplies();
    bool WaitForAnswer(uint8_t command, const std::function<bool(const ComPortAnswer&)>& matches,
                       ComPortAnswer& answer);
    bool SetControl(uint8_t value);
    void SetProblem(std::string problem);
    void Lose(int error, const std::string& problem);
    bool Lost() const { return lostError_ != 0; }

    Rfc2217Timeouts timeouts_;
    // What AskLineSettings found during the open, which ReadLineSettings then reports.
    bool lineSettingsRead_ = false;
    // From OpenDevice until the line settings are done, every wait ends by then: a server that
    // negotiates without end cannot hold the open for longer than the connect time-out.
    std::optional<Clock::time_point> openDeadline_;
    int fd_ = -1;
    Rfc2217Protocol protocol_;
    int lostError_ = 0;  // errno-style reason once the connection is gone
    std::string problem_;
    // Servers that leave a kind of command unanswered once are not waited for again, until an
    // answer of that kind turns up after all.
    bool controlUnanswered_ = false;
    bool modemUnanswered_ = false;
    // Modem-state mask requests sent and answers seen, to tell when the latest one is answered.
    uint32_t modemMaskRequests_ = 0;
    uint32_t modemMaskAnswers_ = 0;
    bool purgeUnanswered_ = false;
};

}  // namespace vantor
