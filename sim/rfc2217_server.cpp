#include "vantor_sim/rfc2217_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace vantor::sim {

namespace {

// Telnet (RFC 854) and its options.
constexpr uint8_t Se = 240;
constexpr uint8_t Sb = 250;
constexpr uint8_t Will = 251;
constexpr uint8_t Wont = 252;
constexpr uint8_t Do = 253;
constexpr uint8_t Dont = 254;
constexpr uint8_t Iac = 255;
constexpr uint8_t Binary = 0;
constexpr uint8_t ComPort = 44;

// COM-PORT-OPTION (RFC 2217): the host's command codes; we answer with the code plus 100.
enum Command : uint8_t {
    Signature = 0,
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    FlowControlSuspend = 8,
    FlowControlResume = 9,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};
constexpr uint8_t AnswerOffset = 100;
constexpr uint8_t NotifyModemState = 7;
constexpr uint8_t ModemCts = 0x10;
constexpr uint8_t DeltaCts = 0x01;

constexpr std::size_t ReadChunk = 4096;
constexpr std::size_t MaxSubnegotiation = 256;
// Answers held while the host has suspended the flow: a device server's buffer is finite too, and
// what does not fit is lost as on an overrun line.
constexpr std::size_t MaxUnsent = 65536;
// Encoded bytes the socket has not taken. Beyond this the host is not read until it reads: every
// byte it sends may cause answers, and a host that never reads would make them pile up for ever.
constexpr std::size_t MaxOut = 65536;

const char* ParityName(uint8_t parity)
{
    static const char* const names[] = {"?", "none", "odd", "even", "mark", "space"};
    return parity < 6 ? names[parity] : "?";
}

const char* StopName(uint8_t stop)
{
    static const char* const names[] = {"?", "1", "2", "1.5"};
    return stop < 4 ? names[stop] : "?";
}

// "address:port" of a connected socket's peer, "[address]:port" for IPv6.
std::string PeerName(const sockaddr_storage& peer)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        std::string name = "[";  // built up in steps: gcc 12 warns falsely on "[" + std::string
        name += text;
        name += "]:";
        return name + std::to_string(ntohs(v6.sin6_port));
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
}

// "300 s", "0.25 s": the idle limit as the log shows it.
std::string Seconds(Duration duration)
{
    std::string text = std::to_string(std::chrono::duration<double>(duration).count());
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text + " s";
}

timespec Remaining(TimePoint until, TimePoint now)
{
    if (until <= now)
        return timespec{0, 0};
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
    return timespec{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
}

}  // namespace

// One host's connection: the Telnet stream in both directions and the serial port's settings as
// the host has set them.
class Rfc2217Server::Session {
public:
    Session(Rfc2217Server& server, int fd, std::string peer)
        : server_(server), device_(server.device_), fd_(fd), peer_(std::move(peer)), lastHeard_(Clock::now())
    {
        // The port is as the device's line stands until the host sets it.
        const LineSettings line = device_.Line();
        baud_ = line.baud;
        dataSize_ = line.dataBits;
        parity_ = static_cast<uint8_t>(static_cast<uint8_t>(line.parity) + 1);  // RFC 2217 counts from none = 1
        stopSize_ = line.stopBits == StopBits::One ? 1 : line.stopBits == StopBits::Two ? 2 : 3;
        // We offer binary both ways and ask for the option at once, so that hosts that wait for
        // the server to speak first get going.
        Negotiate(Will, Binary, us_[Binary]);
        Negotiate(Do, Binary, him_[Binary]);
        Negotiate(Do, ComPort, him_[ComPort]);
    }
    ~Session() { ::close(fd_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int Fd() const { return fd_; }
    const std::string& Peer() const { return peer_; }
    // When the host last sent a byte, or connected.
    TimePoint LastHeard() const { return lastHeard_; }
    bool WantsToWrite() const { return !out_.empty(); }
    bool WantsToRead() const { return out_.size() < MaxOut; }

    // Reads what the host sent; false when the host has gone.
    bool ReadFromHost()
    {
        std::array<uint8_t, ReadChunk> chunk{};
        const ssize_t got = ::recv(fd_, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got == 0)
            return false;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        lastHeard_ = Clock::now();
        for (ssize_t i = 0; i < got; ++i)
            Byte(chunk[static_cast<std::size_t>(i)]);
        PassData();
        return true;
    }

    // Answers the device has let go of, on their way to the host.
    void FromDevice(const std::vector<uint8_t>& bytes)
    {
        const std::size_t room = MaxUnsent - std::min(unsent_.size(), MaxUnsent);
        unsent_.insert(unsent_.end(), bytes.begin(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
    }

    // Moves answer bytes into the stream unless the host has asked us to hold them, and reports
    // a change of CTS. False when the host has gone.
    bool WriteToHost()
    {
        if (!suspended_) {
            const bool crNul = us_[Binary] != State::Yes;
            std::size_t taken = 0;
            for (; taken < unsent_.size() && out_.size() < MaxOut; ++taken) {
                const uint8_t byte = unsent_[taken];
                out_.push_back(byte);
                if (byte == Iac)
                    out_.push_back(Iac);
                else if (byte == '\r' && crNul)
                    out_.push_back(0);
            }
            unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(taken));
        }
        NotifyModemChange();
        while (!out_.empty()) {
            const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                out_.erase(out_.begin(), out_.begin() + sent);
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return true;
            return false;
        }
        return true;
    }

private:
    enum class State { No, Asked, Yes };
    enum class Parse { Data, Iac, Verb, SbOption, SbData, SbIac };

    void Byte(uint8_t byte)
    {
        switch (parse_) {
        case Parse::Data:
            if (byte == Iac) {
                parse_ = Parse::Iac;
            } else if (skipNul_ && byte == 0) {
                // A CR from a host that does not send binary comes as CR NUL.
            } else {
                data_.push_back(byte);
            }
            skipNul_ = byte == '\r' && him_[Binary] != State::Yes;
            return;
        case Parse::Iac:
            parse_ = Parse::Data;
            if (byte == Iac)
                data_.push_back(Iac);
            else if (byte >= Will)
                verb_ = byte, parse_ = Parse::Verb;
            else if (byte == Sb)
                parse_ = Parse::SbOption;
            return;
        case Parse::Verb:
            parse_ = Parse::Data;
            Received(verb_, byte);
            return;
        case Parse::SbOption:
            sbOption_ = byte;
            sb_.clear();
            parse_ = Parse::SbData;
            return;
        case Parse::SbData:
            if (byte == Iac)
                parse_ = Parse::SbIac;
            else if (sb_.size() < MaxSubnegotiation)
                sb_.push_back(byte);
            return;
        case Parse::SbIac:
            if (byte == Iac) {
                sb_.push_back(Iac);
                parse_ = Parse::SbData;
            } else {
                parse_ = Parse::Data;
                if (byte == Se && sbOption_ == ComPort && !sb_.empty()) {
                    // The data before a command reaches the line before the command acts.
                    PassData();
                    ComPortCommand(sb_[0], std::span<const uint8_t>(sb_).subspan(1));
                }
            }
            return;
        }
    }

    void PassData()
    {
        if (data_.empty())
            return;
        device_.Receive(data_, Clock::now());
        data_.clear();
        NotifyModemChange();
    }

    void Send(std::initializer_list<uint8_t> bytes) { out_.insert(out_.end(), bytes); }

    void Negotiate(uint8_t verb, uint8_t option, State& state)
    {
        state = State::Asked;
        Send({Iac, verb, option});
    }

    // RFC 1143 in short: a request that confirms the state we are in is not answered.
    void Received(uint8_t verb, uint8_t option)
    {
        const bool hisSide = verb == Will || verb == Wont;
        const bool enable = verb == Will || verb == Do;
        State* state = nullptr;
        if (option == Binary)
            state = hisSide ? &him_[Binary] : &us_[Binary];
        else if (option == ComPort && hisSide)
            state = &him_[ComPort];
        if (state == nullptr) {
            if (enable)
                Send({Iac, hisSide ? Dont : Wont, option});
            return;
        }
        if (enable) {
            if (*state == State::No)
                Send({Iac, hisSide ? Do : Will, option});
            const bool fresh = *state != State::Yes;
            *state = State::Yes;
            if (option == ComPort && fresh) {
                lastModem_.reset();  // the host learns the lines' state at once
                NotifyModemChange();
            }
        } else {
            if (*state == State::Yes)
                Send({Iac, hisSide ? Dont : Wont, option});
            *state = State::No;
        }
    }

    void Answer(uint8_t command, std::span<const uint8_t> value)
    {
        Send({Iac, Sb, ComPort, static_cast<uint8_t>(command + AnswerOffset)});
        for (const uint8_t byte : value) {
            out_.push_back(byte);
            if (byte == Iac)
                out_.push_back(Iac);
        }
        Send({Iac, Se});
    }

    void Answer(uint8_t command, uint8_t value) { Answer(command, std::span<const uint8_t>(&value, 1)); }

    // A one-byte setting: 0 asks for it, valid values set it; either way the answer is the setting.
    void Setting(uint8_t command, std::span<const uint8_t> value, uint8_t low, uint8_t high, uint8_t& setting,
                 const std::string& name, const char* (*text)(uint8_t))
    {
        const uint8_t asked = value.empty() ? 0 : value[0];
        if (asked >= low && asked <= high) {
            setting = asked;
            server_.Note(name + " " + (text != nullptr ? text(asked) : std::to_string(asked)));
            PassLine();
        }
        Answer(command, setting);
    }

    // The settings as they now stand time the device's bytes from here on.
    void PassLine()
    {
        LineSettings line;
        line.baud = baud_;
        line.dataBits = dataSize_;
        line.parity = static_cast<Parity>(parity_ - 1);
        line.stopBits = stopSize_ == 1 ? StopBits::One : stopSize_ == 2 ? StopBits::Two : StopBits::OnePointFive;
        device_.SetLineSettings(line, Clock::now());
    }

    void ComPortCommand(uint8_t command, std::span<const uint8_t> value)
    {
        // A host that sends commands uses the option whether or not it said WILL: some take our DO
        // as settled and never answer it.
        if (him_[ComPort] != State::Yes) {
            him_[ComPort] = State::Yes;
            lastModem_.reset();
            NotifyModemChange();
        }
        const uint8_t first = value.empty() ? 0 : value[0];
        switch (command) {
        case Signature:
            if (value.empty()) {
                static constexpr char Name[] = "vantor-sim bootloader adapter";
                Answer(Signature, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Name), sizeof Name - 1));
            }
            return;
        case SetBaudRate: {
            if (value.size() == 4) {
                const uint32_t asked =
                    uint32_t{value[0]} << 24 | uint32_t{value[1]} << 16 | uint32_t{value[2]} << 8 | value[3];
                if (asked != 0) {
                    baud_ = asked;
                    server_.Note("baud " + std::to_string(asked));
                    PassLine();
                }
            }
            const uint8_t rate[4] = {static_cast<uint8_t>(baud_ >> 24), static_cast<uint8_t>(baud_ >> 16),
                                     static_cast<uint8_t>(baud_ >> 8), static_cast<uint8_t>(baud_)};
            Answer(SetBaudRate, rate);
            return;
        }
        case SetDataSize: Setting(command, value, 5, 8, dataSize_, "data", nullptr); return;
        case SetParity: Setting(command, value, 1, 5, parity_, "parity", ParityName); return;
        case SetStopSize: Setting(command, value, 1, 3, stopSize_, "stop", StopName); return;
        case SetControl: Control(first); return;
        case FlowControlSuspend: suspended_ = true; return;
        case FlowControlResume: suspended_ = false; return;
        case SetLineStateMask:
            // The model's line never has errors to report; the mask is only kept.
            lineMask_ = first;
            Answer(command, lineMask_);
            return;
        case SetModemStateMask:
            modemMask_ = first;
            Answer(command, modemMask_);
            return;
        case PurgeData:
            if (first < 1 || first > 3)
                return;
            // Receive: the answers not yet sent to the host. Transmit: nothing waits, the device
            // takes the host's bytes as they come.
            if (first != 2)
                unsent_.clear();
            server_.Note(first == 1 ? "purge receive" : first == 2 ? "purge transmit" : "purge both");
            Answer(command, first);
            return;
        default: return;
        }
    }

    void Control(uint8_t value)
    {
        switch (value) {
        case 0: Answer(SetControl, outboundFlow_); return;
        case 4: Answer(SetControl, breakOn_ ? 5 : 6); return;
        case 5:
        case 6:
            breakOn_ = value == 5;
            server_.Note(breakOn_ ? "break on" : "break off");
            break;
        case 7: Answer(SetControl, server_.Dtr() ? 8 : 9); return;
        case 8:
        case 9: {
            std::lock_guard lock(server_.mutex_);
            server_.dtr_ = value == 8;
        }
            device_.SetDtr(value == 8, Clock::now());
            server_.Note(value == 8 ? "DTR high" : "DTR low");
            break;
        case 10: Answer(SetControl, device_.Rts() ? 11 : 12); return;
        case 11:
        case 12:
            device_.SetRts(value == 11, Clock::now());
            server_.Note(value == 11 ? "RTS high" : "RTS low");
            break;
        case 13: Answer(SetControl, inboundFlow_); return;
        case 1:
        case 2:
        case 3:
        case 17:
        case 19:
            outboundFlow_ = value;
            server_.Note("outbound flow " + std::to_string(value));
            break;
        case 14:
        case 15:
        case 16:
        case 18:
            inboundFlow_ = value;
            server_.Note("inbound flow " + std::to_string(value));
            break;
        default: return;
        }
        Answer(SetControl, value);
    }

    // The device drives CTS (the adapter from its "V" command); a change goes to the host as soon as
    // it is seen, ahead of any answer to a later command.
    void NotifyModemChange()
    {
        if (him_[ComPort] != State::Yes)
            return;
        const uint8_t lines = device_.Cts() ? ModemCts : 0;
        if (lastModem_ && *lastModem_ == lines)
            return;
        const uint8_t delta = lastModem_ && ((*lastModem_ ^ lines) & ModemCts) ? DeltaCts : 0;
        lastModem_ = lines;
        const uint8_t state = static_cast<uint8_t>((lines | delta) & modemMask_);
        Answer(NotifyModemState, state);
    }

    Rfc2217Server& server_;
    SerialDevice& device_;
    int fd_;
    std::string peer_;  // "address:port", for the log
    TimePoint lastHeard_;

    Parse parse_ = Parse::Data;
    uint8_t verb_ = 0;
    uint8_t sbOption_ = 0;
    std::vector<uint8_t> sb_;
    bool skipNul_ = false;
    std::array<State, 256> us_{};
    std::array<State, 256> him_{};

    std::vector<uint8_t> data_;    // from the host, not yet handed to the device
    std::vector<uint8_t> unsent_;  // from the device, not yet encoded for the host
    std::vector<uint8_t> out_;     // encoded, not yet taken by the socket
    bool suspended_ = false;

    uint32_t baud_ = 9600;
    uint8_t dataSize_ = 8;
    uint8_t parity_ = 3;
    uint8_t stopSize_ = 1;
    uint8_t outboundFlow_ = 1;
    uint8_t inboundFlow_ = 14;
    bool breakOn_ = false;
    uint8_t lineMask_ = 0;
    uint8_t modemMask_ = 0xFF;
    std::optional<uint8_t> lastModem_;
};

Rfc2217Server::Rfc2217Server(SerialDevice& device, std::size_t lineRequestCapacity)
    : device_(device), lineRequestCapacity_(lineRequestCapacity)
{
}

Rfc2217Server::~Rfc2217Server()
{
    Stop();
}

bool Rfc2217Server::Fail(const std::string& what, int error)
{
    errorText_ = what + ": " + std::strerror(error);
    if (listener_ >= 0)
        ::close(listener_);
    if (wake_ >= 0)
        ::close(wake_);
    listener_ = wake_ = -1;
    return false;
}

bool Rfc2217Server::Start(uint16_t port, const std::string& address)
{
    if (Running()) {
        errorText_ = "RFC 2217 server already running on " + PortName();
        return false;
    }
    sockaddr_in6 any6{};
    sockaddr_in any4{};
    sockaddr* where = nullptr;
    socklen_t length = 0;
    if (::inet_pton(AF_INET, address.c_str(), &any4.sin_addr) == 1) {
        any4.sin_family = AF_INET;
        any4.sin_port = htons(port);
        where = reinterpret_cast<sockaddr*>(&any4);
        length = sizeof any4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &any6.sin6_addr) == 1) {
        any6.sin6_family = AF_INET6;
        any6.sin6_port = htons(port);
        where = reinterpret_cast<sockaddr*>(&any6);
        length = sizeof any6;
    } else {
        errorText_ = "not a numeric IPv4 or IPv6 address: '" + address + "'";
        return false;
    }
    listener_ = ::socket(where->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return Fail("cannot make a socket", errno);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener_, where, length) != 0)
        return Fail("cannot listen on " + address + " port " + std::to_string(port), errno);
    if (::listen(listener_, 4) != 0)
        return Fail("cannot listen on " + address, errno);
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    address_ = address;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0)
        return Fail("cannot create an event descriptor", errno);
    device_.SetModemLinesCarried(true);
    stopping_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void Rfc2217Server::Stop()
{
    if (thread_.joinable()) {
        stopping_ = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    for (int* fd : {&listener_, &wake_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void Rfc2217Server::DropConnection()
{
    if (!Running())
        return;
    dropping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

std::string Rfc2217Server::PortName() const
{
    const bool v6 = address_.find(':') != std::string::npos;
    return "rfc2217://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

void Rfc2217Server::Note(std::string request)
{
    std::lock_guard lock(mutex_);
    if (lineRequestCapacity_ == 0)
        return;
    if (requests_.size() >= lineRequestCapacity_)
        requests_.pop_front();
    requests_.push_back(std::move(request));
}

std::vector<std::string> Rfc2217Server::LineRequests() const
{
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

void Rfc2217Server::ClearLineRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

bool Rfc2217Server::Dtr() const
{
    std::lock_guard lock(mutex_);
    return dtr_;
}

int Rfc2217Server::Connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

void Rfc2217Server::Log(const std::string& line) const
{
    if (log_)
        log_(line);
}

void Rfc2217Server::Accept(std::unique_ptr<Session>& session)
{
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (session) {
        // One host at a time, as on a serial port. Closing at once lets the second host fail fast
        // instead of waiting on a line nobody serves.
        Log("refused " + PeerName(peer) + ": the port is in use by " + session->Peer());
        ::close(fd);
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    session = std::make_unique<Session>(*this, fd, PeerName(peer));
    std::lock_guard lock(mutex_);
    ++connections_;
}

void Rfc2217Server::Serve()
{
    std::unique_ptr<Session> session;
    while (!stopping_) {
        if (dropping_.exchange(false))
            session.reset();
        // Only what the host sends counts, not what the device answers: a job keeps sending, a
        // terminal left open sends nothing at all. A host we stopped reading (it does not read its
        // answers) has not read anything for that long either.
        if (session && idleTimeout_ > Duration::zero() && Clock::now() - session->LastHeard() >= idleTimeout_) {
            Log("dropped " + session->Peer() + ": nothing received for " + Seconds(idleTimeout_));
            session.reset();
        }
        // Answers due with nobody connected are lost, as on a line with nobody listening.
        const std::vector<uint8_t> due = device_.TakeDue(Clock::now());
        if (session) {
            session->FromDevice(due);
            if (!session->WriteToHost())
                session.reset();
        }

        std::array<pollfd, 3> fds{pollfd{listener_, POLLIN, 0}, pollfd{wake_, POLLIN, 0}, pollfd{-1, 0, 0}};
        if (session)
            fds[2] = pollfd{
                session->Fd(),
                static_cast<short>((session->WantsToRead() ? POLLIN : 0) | (session->WantsToWrite() ? POLLOUT : 0)), 0};
        std::optional<TimePoint> next = device_.NextDue();
        if (session && idleTimeout_ > Duration::zero()) {
            const TimePoint idleEnd = session->LastHeard() + idleTimeout_;
            next = next ? std::min(*next, idleEnd) : idleEnd;
        }
        timespec timeout{};
        const timespec* wait = nullptr;
        if (next) {
            timeout = Remaining(*next, Clock::now());
            wait = &timeout;
        }
        if (::ppoll(fds.data(), fds.size(), wait, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
        }
        // A host that hung up is gone before the next one is let in.
        if (session && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !session->ReadFromHost())
            session.reset();
        if ((fds[0].revents & POLLIN) != 0)
            Accept(session);
    }
}

}  // namespace vantor::sim
