#include "serial/rfc2217_backend.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <netdb.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/format.h"
#include "serial/port_names.h"
#include "serial/socket_api.h"

namespace vantor {

namespace {

using Clock = std::chrono::steady_clock;

// Rounded up, so that a wait given the result does not end before the deadline: 0 means it passed.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A server that sends without pause would keep a loop that reads until the socket is empty
// reading for ever; after this much the caller gets to look at its deadline.
constexpr int MaxChunksPerDrain = 16;

// Of the text a server sends before it closes: enough for a reason, not a page of banner.
constexpr size_t MaxServerWords = 120;

std::mutex defaultTimeoutsMutex;
Rfc2217Timeouts defaultTimeouts;

// Line errors worth a notification: overrun, parity, framing and break. The "data ready" and
// "transmitter empty" bits would come with every byte.
constexpr uint8_t LineErrorMask =
    comport::LineOverrun | comport::LineParity | comport::LineFraming | comport::LineBreak;
constexpr uint8_t AllModemChanges = 0xFF;

// The rate of a baud-rate answer; 0 for an answer of another size.
uint32_t BaudRateOf(const ComPortAnswer& answer)
{
    const std::vector<uint8_t>& v = answer.value;
    return v.size() == 4 ? uint32_t{v[0]} << 24 | uint32_t{v[1]} << 16 | uint32_t{v[2]} << 8 | v[3] : 0;
}

// For the trace, which names what the numbers of the protocol mean.
const char* CommandName(uint8_t command)
{
    switch (command) {
    case comport::SetBaudRate: return "baud rate";
    case comport::SetDataSize: return "data size";
    case comport::SetParity: return "parity";
    case comport::SetStopSize: return "stop size";
    case comport::SetControl: return "control";
    case comport::SetLineStateMask: return "line-state mask";
    case comport::SetModemStateMask: return "modem-state mask";
    case comport::PurgeData: return "purge";
    default: return "other";
    }
}

}  // namespace

Rfc2217Timeouts DefaultRfc2217Timeouts()
{
    std::lock_guard lock(defaultTimeoutsMutex);
    return defaultTimeouts;
}

Rfc2217Timeouts SetDefaultRfc2217Timeouts(const Rfc2217Timeouts& timeouts)
{
    std::lock_guard lock(defaultTimeoutsMutex);
    return std::exchange(defaultTimeouts, timeouts);
}

Rfc2217Backend::Rfc2217Backend(Rfc2217Timeouts timeouts) : timeouts_(timeouts) {}

Rfc2217Backend::~Rfc2217Backend()
{
    CloseDevice();
}

bool Rfc2217Backend::OpenDevice(const std::string& name, std::string& reason)
{
    std::string host;
    uint16_t port = 0;
    if (!ParseNetworkPortName(name, host, port)) {
        reason = "Not a network port name: expected rfc2217://host:port";
        return false;
    }
    // Name resolution counts against the deadline but cannot be cut short by it.
    openDeadline_ = Clock::now() + std::chrono::milliseconds(timeouts_.connectMs);
    if (!Connect(host, port, reason) || !Negotiate(reason)) {
        CloseDevice();
        return false;
    }
    // A server that turns this connection away may settle the option first and close only after
    // its words (ser2net: "Port already in use"): the first COM port commands, asked here with
    // those words still unread, tell it from a server that just cannot answer them.
    lineSettingsRead_ = AskLineSettings();
    if (!lineSettingsRead_ && Lost()) {
        reason = ClosedDuringNegotiation();
        CloseDevice();
        return false;
    }
    // A server may greet with a banner; it is not the device's.
    protocol_.DiscardData();
    return true;
}

bool Rfc2217Backend::Connect(const std::string& host, uint16_t port, std::string& reason)
{
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    if (const int status = net::Resolve(host, service, &addresses); status != 0) {
        reason = "Cannot resolve " + host + ": " + net::ResolveErrorText(status);
        return false;
    }
    const Clock::time_point deadline = *openDeadline_;
    int error = ETIMEDOUT;
    for (const addrinfo* address = addresses; address != nullptr && fd_ < 0; address = address->ai_next) {
        const int fd = net::OpenSocket(*address);
        if (fd < 0) {
            error = net::LastSocketError();
            continue;
        }
        int status = net::StartConnect(fd, *address);
        if (status != 0 && net::LastSocketError() == net::SocketInProgress) {
            int ready = 0;
            while ((ready = net::SocketWait(fd, net::SocketWritable, MillisecondsLeft(deadline))) < 0 &&
                   net::LastSocketError() == EINTR) {
            }
            error = ready <= 0 ? ETIMEDOUT : net::PendingSocketError(fd);
            status = error == 0 ? 0 : -1;
        } else if (status != 0) {
            error = net::LastSocketError();
        }
        if (status == 0)
            fd_ = fd;
        else
            net::CloseSocket(fd);
        if (Clock::now() >= deadline)
            break;
    }
    net::FreeResolved(addresses);
    if (fd_ < 0) {
        reason = error == ETIMEDOUT ? Format("No connection within %d ms", timeouts_.connectMs)
                                    : net::SocketErrorText(error);
        return false;
    }
    // Adapter commands are a few bytes each and answered at once: Nagle's delay would hold every
    // one of them back for the previous answer.
    net::SetNoDelay(fd_);
    if (Tracing())
        Note(Format("connected to %s port %u", host.c_str(), static_cast<unsigned>(port)));
    return true;
}

bool Rfc2217Backend::Negotiate(std::string& reason)
{
    if (!Send(protocol_.Start())) {
        reason = lostError_ == ECONNRESET || lostError_ == EPIPE ? ClosedDuringNegotiation() : problem_;
        return false;
    }
    // Binary transmission is asked for but not waited for: servers that never answer it pass the
    // bytes through unchanged all the same.
    const bool answered = WaitUntil([&] { return protocol_.ComPortOption() != Rfc2217Protocol::Acceptance::Pending; },
                                    timeouts_.answerMs);
    if (!answered && OpenDeadlinePassed()) {
        reason = OpenTimedOut("Telnet negotiation did not settle the COM port control option (RFC 2217)");
        return false;
    }
    if (Lost()) {
        reason = ClosedDuringNegotiation();
        return false;
    }
    if (!answered) {
        reason = Format("No answer to the COM port control option (RFC 2217) within %d ms", timeouts_.answerMs);
        return false;
    }
    if (protocol_.ComPortOption() == Rfc2217Protocol::Acceptance::Refused) {
        reason = "The server refused the COM port control option (RFC 2217)";
        return false;
    }
    Note("the server took the COM port control option (RFC 2217)");
    return true;
}

std::string Rfc2217Backend::ClosedDuringNegotiation()
{
    // A device server serves one connection a port and turns a second one away at once, some
    // (ser2net) with a line of text that says so before they close.
    std::vector<uint8_t> data(protocol_.DataSize());
    data.resize(protocol_.TakeData(data.data(), data.size()));
    std::string said;
    for (const uint8_t byte : data) {
        if (said.size() >= MaxServerWords)
            break;
        if (byte >= 0x20 && byte < 0x7F)
            said += static_cast<char>(byte);
        else if ((byte == '\r' || byte == '\n' || byte == '\t') && !said.empty() && said.back() != ' ')
            said += ' ';
    }
    while (!said.empty() && said.back() == ' ')
        said.pop_back();
    if (!said.empty())
        return "The server closed the connection during Telnet negotiation, saying \"" + said + "\"";
    return "The server closed the connection during Telnet negotiation: the port is likely in use by another "
           "program (a device server serves one connection a port)";
}

bool Rfc2217Backend::ReadLineSettings()
{
    return lineSettingsRead_;
}

bool Rfc2217Backend::AskLineSettings()
{
    // Asks for the current settings, as a local port's are read before they are changed: a server
    // that does not answer COM port commands fails here.
    std::vector<uint8_t> requests = Rfc2217Protocol::EncodeBaudRate(0);
    for (const uint8_t command : {comport::SetDataSize, comport::SetParity, comport::SetStopSize}) {
        const std::vector<uint8_t> request = Rfc2217Protocol::EncodeCommand(command, uint8_t{0});
        requests.insert(requests.end(), request.begin(), request.end());
    }
    if (!Send(requests))
        return false;
    ComPortAnswer answer;
    std::string found;
    for (const uint8_t command :
         {comport::SetBaudRate, comport::SetDataSize, comport::SetParity, comport::SetStopSize}) {
        if (!WaitForAnswer(command, {}, answer))
            return false;
        if (!Tracing())
            continue;
        const uint32_t value = command == comport::SetBaudRate ? BaudRateOf(answer)
                               : answer.value.empty()          ? 0u
                                                               : answer.value[0];
        found += Format(", %s %lu", CommandName(command), static_cast<unsigned long>(value));
    }
    if (Tracing())
        Note("the server's line before: " + found.substr(2));
    return true;
}

bool Rfc2217Backend::ApplyLineSettings(int32_t baudRate)
{
    // The line settings end the open: from here on each wait has only its own time-out.
    const bool applied = RequestLineSettings(baudRate);
    openDeadline_.reset();
    return applied;
}

bool Rfc2217Backend::RequestLineSettings(int32_t baudRate)
{
    if (baudRate <= 0) {
        SetProblem(Format("%ld baud cannot be asked of a server", static_cast<long>(baudRate)));
        return false;
    }
    struct Setting {
        uint8_t command;
        uint8_t value;
    };
    static constexpr Setting Settings[] = {
        {comport::SetDataSize, 8},
        {comport::SetParity, comport::ParityEven},
        {comport::SetStopSize, comport::StopBitsOne},
        {comport::SetControl, comport::OutboundNoFlowControl},
        {comport::SetControl, comport::InboundNoFlowControl},
    };
    std::vector<uint8_t> requests = Rfc2217Protocol::EncodeBaudRate(static_cast<uint32_t>(baudRate));
    for (const Setting& setting : Settings) {
        const std::vector<uint8_t> request = Rfc2217Protocol::EncodeCommand(setting.command, setting.value);
        requests.insert(requests.end(), request.begin(), request.end());
    }
    if (!Send(requests))
        return false;

    ComPortAnswer answer;
    if (!WaitForAnswer(comport::SetBaudRate, {}, answer))
        return false;
    const uint32_t granted = BaudRateOf(answer);
    if (granted != static_cast<uint32_t>(baudRate)) {
        SetProblem(Format("Asked for %ld baud, the server set %lu", static_cast<long>(baudRate),
                          static_cast<unsigned long>(granted)));
        return false;
    }
    for (const Setting& setting : Settings) {
        const int group = comport::ControlGroup(setting.value);
        const auto sameKind = [&](const ComPortAnswer& a) {
            return setting.command != comport::SetControl ||
                   (!a.value.empty() && comport::ControlGroup(a.value[0]) == group);
        };
        if (!WaitForAnswer(setting.command, sameKind, answer))
            return false;
        if (answer.value.empty() || answer.value[0] != setting.value) {
            SetProblem(Format("COM port command %u (%s): asked for %u, the server set %u", setting.command,
                              CommandName(setting.command), setting.value,
                              answer.value.empty() ? 0u : answer.value[0]));
            return false;
        }
    }
    if (Tracing())
        Note(Format("the server set %ld baud, 8 data bits, even parity, 1 stop bit, no flow control",
                    static_cast<long>(baudRate)));
    // Not waited for: some servers answer it with a line-state notification instead.
    return Send(Rfc2217Protocol::EncodeCommand(comport::SetLineStateMask, LineErrorMask));
}

bool Rfc2217Backend::ApplyTimeouts()
{
    // Reads never wait and writes have no time-out of the line's own: nothing to tell the server.
    return fd_ >= 0 && !Lost();
}

void Rfc2217Backend::CloseDevice()
{
    openDeadline_.reset();
    if (fd_ < 0)
        return;
    net::CloseSocket(fd_);
    fd_ = -1;
}

void Rfc2217Backend::SetProblem(std::string problem)
{
    problem_ = std::move(problem);
    Note(problem_);
}

void Rfc2217Backend::Lose(int error, const std::string& problem)
{
    if (Lost())
        return;
    lostError_ = error;
    SetProblem(problem);
    protocol_.StopDiscarding();
}

bool Rfc2217Backend::Drain()
{
    if (fd_ < 0 || Lost())
        return false;
    uint8_t chunk[4096];
    for (int chunks = 0; chunks < MaxChunksPerDrain;) {
        const long n = net::ReceiveNow(fd_, chunk, sizeof chunk);
        if (n > 0) {
            protocol_.Receive(std::span<const uint8_t>(chunk, static_cast<size_t>(n)));
            ++chunks;
            continue;
        }
        if (n == 0) {
            Lose(ECONNRESET, "The server closed the connection");
            return false;
        }
        const int error = net::LastSocketError();
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == net::SocketWouldBlock)
            break;
        Lose(error, std::string("Connection lost: ") + net::SocketErrorText(error));
        return false;
    }
    return SendReplies();
}

bool Rfc2217Backend::SendReplies()
{
    const std::vector<uint8_t> replies = protocol_.TakeReplies();
    return replies.empty() || Send(replies);
}

Rfc2217Backend::Clock::time_point Rfc2217Backend::WaitDeadline(int timeoutMs) const
{
    const Clock::time_point own = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return openDeadline_ ? std::min(own, *openDeadline_) : own;
}

bool Rfc2217Backend::OpenDeadlinePassed() const
{
    return openDeadline_ && Clock::now() >= *openDeadline_;
}

std::string Rfc2217Backend::OpenTimedOut(const std::string& step) const
{
    return Format("No connection within %d ms: %s", timeouts_.connectMs, step.c_str());
}

bool Rfc2217Backend::WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const Clock::time_point deadline = WaitDeadline(timeoutMs);
    for (;;) {
        const bool connected = Drain();
        if (done())
            return true;
        if (!connected)
            return false;
        const int left = MillisecondsLeft(deadline);
        if (left == 0)
            return false;
        if (net::SocketWait(fd_, net::SocketReadable, left) < 0 && net::LastSocketError() != EINTR)
            return done();
    }
}

bool Rfc2217Backend::Send(const std::vector<uint8_t>& bytes)
{
    if (fd_ < 0 || Lost())
        return false;
    size_t sent = 0;
    Clock::time_point stall = WaitDeadline(timeouts_.writeStallMs);
    while (sent < bytes.size()) {
        const long n = net::SendNow(fd_, bytes.data() + sent, bytes.size() - sent);
        const int error = n < 0 ? net::LastSocketError() : 0;
        if (n > 0) {
            sent += static_cast<size_t>(n);
            stall = WaitDeadline(timeouts_.writeStallMs);
            continue;
        }
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0 && error != EAGAIN && error != net::SocketWouldBlock) {
            Lose(error, std::string("Connection lost: ") + net::SocketErrorText(error));
            return false;
        }
        const int left = MillisecondsLeft(stall);
        if (left == 0) {
            Lose(ETIMEDOUT, OpenDeadlinePassed() ? OpenTimedOut("the server took nothing")
                                                 : Format("The server took nothing for %d ms", timeouts_.writeStallMs));
            return false;
        }
        // While the server cannot take more it may be waiting for us to take its data.
        const int ready = net::SocketWait(fd_, net::SocketReadable | net::SocketWritable, left);
        if (ready > 0 && (static_cast<unsigned>(ready) & net::SocketReadable) != 0) {
            uint8_t chunk[4096];
            const long got = net::ReceiveNow(fd_, chunk, sizeof chunk);
            if (got > 0)
                protocol_.Receive(std::span<const uint8_t>(chunk, static_cast<size_t>(got)));
            else if (got == 0) {
                Lose(ECONNRESET, "The server closed the connection");
                return false;
            }
        }
    }
    return true;
}

bool Rfc2217Backend::WaitForAnswer(uint8_t command, const std::function<bool(const ComPortAnswer&)>& matches,
                                   ComPortAnswer& answer)
{
    std::optional<ComPortAnswer> found;
    if (WaitUntil([&] { return (found = protocol_.TakeAnswer(command, matches)).has_value(); }, timeouts_.answerMs)) {
        answer = std::move(*found);
        return true;
    }
    if (!Lost())
        SetProblem(OpenDeadlinePassed()
                       ? OpenTimedOut(Format("no answer to COM port command %u (%s)", command, CommandName(command)))
                       : Format("No answer to COM port command %u (%s) within %d ms", command, CommandName(command),
                                timeouts_.answerMs));
    return false;
}

bool Rfc2217Backend::Read(uint8_t* buffer, uint32_t wanted, uint32_t& got, int& error)
{
    Drain();
    got = static_cast<uint32_t>(protocol_.TakeData(buffer, wanted));
    if (got == 0 && wanted > 0 && Lost()) {
        error = lostError_;
        return false;
    }
    return true;
}

bool Rfc2217Backend::Write(const uint8_t* data, uint32_t count, uint32_t& written, int& error)
{
    written = 0;
    std::vector<uint8_t> encoded;
    encoded.reserve(count + 16);
    protocol_.EncodeData(std::span<const uint8_t>(data, count), encoded);
    if (!Send(encoded)) {
        error = Lost() ? lostError_ : EIO;
        return false;
    }
    written = count;
    return true;
}

void Rfc2217Backend::PurgeOutput()
{
    // Bytes handed to the network count as sent, as on a pseudo-terminal. A purge of the server's
    // transmit buffer travels in the same stream right behind them, so whenever the network
    // bunches them up (or a caller's pause is short) it would discard the very command that the
    // adapter's pauses are meant to let through. On a wire those pauses leave nothing to purge.
}

void Rfc2217Backend::PurgeInput()
{
    // Data that the server sent before it purged is still on its way; the answer marks where it ends.
    protocol_.DiscardUntilPurgeAnswer();
    if (!Send(Rfc2217Protocol::EncodeCommand(comport::PurgeData, comport::PurgeReceive))) {
        protocol_.StopDiscarding();
        return;
    }
    if (purgeUnanswered_) {
        Drain();
        if (!protocol_.TakeAnswer(comport::PurgeData).has_value()) {
            protocol_.StopDiscarding();
            return;
        }
        purgeUnanswered_ = false;
    }
    if (!WaitUntil([&] { return !protocol_.Discarding(); }, timeouts_.answerMs)) {
        protocol_.StopDiscarding();
        purgeUnanswered_ = !Lost();
        if (purgeUnanswered_)
            SetProblem(Format("No answer to the purge within %d ms", timeouts_.answerMs));
    }
    // Both purges are answered by now; the answers have served.
    while (protocol_.TakeAnswer(comport::PurgeData).has_value()) {
    }
}

bool Rfc2217Backend::SetControl(uint8_t value)
{
    if (!Send(Rfc2217Protocol::EncodeCommand(comport::SetControl, value)))
        return false;
    const int group = comport::ControlGroup(value);
    const auto sameLine = [group](const ComPortAnswer& a) {
        return !a.value.empty() && comport::ControlGroup(a.value[0]) == group;
    };
    if (controlUnanswered_) {
        Drain();
        if (!protocol_.TakeAnswer(comport::SetControl, sameLine).has_value())
            return false;
        controlUnanswered_ = false;
    }
    ComPortAnswer answer;
    if (!WaitForAnswer(comport::SetControl, sameLine, answer)) {
        controlUnanswered_ = !Lost();
        return false;
    }
    // The answer gives the line's state now; any other state of that line means it was refused.
    if (answer.value[0] != value) {
        SetProblem(Format("Asked for control %u, the server reports %u", value, answer.value[0]));
        return false;
    }
    return true;
}

bool Rfc2217Backend::SetDtr(bool level)
{
    return SetControl(level ? comport::DtrOn : comport::DtrOff);
}

bool Rfc2217Backend::SetRts(bool level)
{
    return SetControl(level ? comport::RtsOn : comport::RtsOff);
}

bool Rfc2217Backend::GetStatus(uint32_t& errors, CommQueueStatus& queue)
{
    Drain();
    if (Lost() && protocol_.DataSize() == 0)
        return false;
    errors = protocol_.TakeLineErrors();
    queue.cbInQue = static_cast<uint32_t>(protocol_.DataSize());
    queue.cbOutQue = 0;
    return true;
}

bool Rfc2217Backend::GetModemStatus(uint32_t& bits)
{
    // The lines come by notification whenever they change. Setting the mask (to what it is) is
    // answered in order with the data, so once the answer is in, every change the server saw
    // before it is in too. Answers come in the order of the requests: ours is in once every
    // request sent so far has its answer.
    Drain();
    const auto takeAnswers = [&] {
        bool any = false;
        while (protocol_.TakeAnswer(comport::SetModemStateMask).has_value()) {
            ++modemMaskAnswers_;
            any = true;
        }
        return any;
    };
    if (takeAnswers())
        modemUnanswered_ = false;
    if (!modemUnanswered_) {
        const uint32_t before = protocol_.ModemNotifications();
        // A notification ends the wait too, for servers that notify instead of answering; not
        // while an earlier request's answer is still on its way, since a notification sent
        // before that answer may be older than the change this call must see.
        const bool nothingInFlight = modemMaskAnswers_ == modemMaskRequests_;
        if (!Send(Rfc2217Protocol::EncodeCommand(comport::SetModemStateMask, AllModemChanges)))
            return false;
        ++modemMaskRequests_;
        const bool answered = WaitUntil(
            [&] {
                takeAnswers();
                return modemMaskAnswers_ == modemMaskRequests_ ||
                       (nothingInFlight && protocol_.ModemNotifications() != before);
            },
            timeouts_.answerMs);
        if (!answered) {
            if (Lost())
                return false;
            modemUnanswered_ = true;
            SetProblem(Format("No answer about the modem lines within %d ms", timeouts_.answerMs));
        }
    }
    if (Lost() || (modemUnanswered_ && protocol_.ModemNotifications() == 0))
        return false;
    bits = protocol_.ModemState();
    return true;
}

WaitResult Rfc2217Backend::WaitReadable(int timeoutMs)
{
    if (WaitUntil([&] { return protocol_.DataSize() > 0; }, timeoutMs))
        return WaitResult::Readable;
    return Lost() ? WaitResult::HungUp : WaitResult::TimedOut;
}

}  // namespace vantor
