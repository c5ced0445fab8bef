#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace vantor::test {

namespace {

constexpr uint8_t Iac = 255, Sb = 250, Se = 240, Will = 251, Do = 253, Dont = 254, Nop = 241;
constexpr uint8_t ComPort = 44;
// SET-CONTROL values for the lines, and the server's code of NOTIFY-MODEMSTATE.
constexpr uint8_t DtrOn = 8, DtrOff = 9, RtsOn = 11, RtsOff = 12;
constexpr uint8_t NotifyModemStateCode = 107;
constexpr uint8_t Echo = 1, SuppressGoAhead = 3, TerminalType = 24;

void SendAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::vector<uint8_t> Subnegotiation(uint8_t code, const std::vector<uint8_t>& value)
{
    std::vector<uint8_t> out{Iac, Sb, ComPort, code};
    for (const uint8_t b : value) {
        out.push_back(b);
        if (b == Iac)
            out.push_back(b);
    }
    out.push_back(Iac);
    out.push_back(Se);
    return out;
}

}  // namespace

ScriptedServer::ScriptedServer(ServerBehaviour behaviour) : behaviour_(std::move(behaviour))
{
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    stopping_ = true;
    Wake();
    thread_.join();
    ::close(listener_);
    ::close(wake_);
}

std::vector<uint8_t> ScriptedServer::Data() const
{
    std::lock_guard lock(mutex_);
    return data_;
}

bool ScriptedServer::WaitForData(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return dataArrived_.wait_for(lock, timeout, [&] { return data_.size() >= count; });
}

void ScriptedServer::Wake()
{
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void ScriptedServer::Send(const std::vector<uint8_t>& data)
{
    {
        std::lock_guard lock(mutex_);
        for (const uint8_t b : data) {
            outgoing_.push_back(b);
            if (b == Iac)
                outgoing_.push_back(b);
        }
    }
    Wake();
}

void ScriptedServer::NotifyModemState(uint8_t lines)
{
    {
        std::lock_guard lock(mutex_);
        const std::vector<uint8_t> notice = Subnegotiation(NotifyModemStateCode, {lines});
        outgoing_.insert(outgoing_.end(), notice.begin(), notice.end());
    }
    Wake();
}

void ScriptedServer::HangUp()
{
    {
        std::lock_guard lock(mutex_);
        hangUp_ = true;
    }
    Wake();
}

std::optional<bool> ScriptedServer::Dtr() const
{
    std::lock_guard lock(mutex_);
    return dtr_;
}

std::optional<bool> ScriptedServer::Rts() const
{
    std::lock_guard lock(mutex_);
    return rts_;
}

int ScriptedServer::Connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool ScriptedServer::SendQueued(int fd)
{
    uint64_t count = 0;
    (void)!::read(wake_, &count, sizeof count);
    std::vector<uint8_t> outgoing;
    bool hangUp = false;
    {
        std::lock_guard lock(mutex_);
        outgoing.swap(outgoing_);
        hangUp = std::exchange(hangUp_, false);
    }
    SendAll(fd, outgoing);
    return !hangUp;
}

void ScriptedServer::RefuseNewcomer(int fd)
{
    // A host that closes and opens again is the same host: its old connection's end may still be
    // on its way, and is taken first if it comes.
    pollfd current{fd, POLLIN, 0};
    if (::poll(&current, 1, 200) > 0)
        return;
    const int newcomer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (newcomer < 0)
        return;
    {
        std::lock_guard lock(mutex_);
        ++connections_;
    }
    ::close(newcomer);
}

void ScriptedServer::Serve()
{
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        if (!behaviour_.hangUpAtOnce)
            Handle(fd);
        ::close(fd);
    }
}

void ScriptedServer::Handle(int fd)
{
    const ServerBehaviour& b = behaviour_;
    if (!b.banner.empty())
        SendAll(fd, b.banner);
    if (b.flood != Flood::None)
        return FloodNegotiation(fd);
    enum class State { Data, Iac, Verb, Sb, SbIac } state = State::Data;
    uint8_t verb = 0;
    std::vector<uint8_t> sb;
    int dataBytes = 0;
    while (!stopping_) {
        pollfd p[3] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}, {listener_, POLLIN, 0}};
        if (::poll(p, 3, 50) <= 0)
            continue;
        if ((p[1].revents & POLLIN) != 0 && !SendQueued(fd))
            return;
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            if ((p[2].revents & POLLIN) != 0)
                RefuseNewcomer(fd);
            continue;
        }
        uint8_t chunk[1024];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        std::vector<uint8_t> reply;
        // False once the server hangs up.
        const auto takeData = [&](uint8_t byte) {
            {
                std::lock_guard lock(mutex_);
                data_.push_back(byte);
            }
            dataArrived_.notify_all();
            return ++dataBytes != b.hangUpAfterData;
        };
        for (ssize_t i = 0; i < got; ++i) {
            const uint8_t byte = chunk[i];
            switch (state) {
            case State::Data:
                if (byte == Iac)
                    state = State::Iac;
                else if (!takeData(byte))
                    return SendAll(fd, reply);
                break;
            case State::Iac:
                state = State::Data;
                if (byte == Iac && !takeData(byte))
                    return SendAll(fd, reply);
                if (byte >= Will && byte != Iac)
                    verb = byte, state = State::Verb;
                else if (byte == Sb)
                    sb.clear(), state = State::Sb;
                break;
            case State::Verb:
                state = State::Data;
                if (b.silent)
                    break;
                if (verb == Will && byte == ComPort)
                    reply.insert(reply.end(), {Iac, b.refuseOption ? Dont : Do, ComPort});
                break;
            case State::Sb:
                if (byte == Iac)
                    state = State::SbIac;
                else
                    sb.push_back(byte);
                break;
            case State::SbIac:
                if (byte == Iac) {
                    sb.push_back(byte);
                    state = State::Sb;
                    break;
                }
                state = State::Data;
                if (b.silent || !b.answerCommands || sb.size() < 2 || sb[0] != ComPort)
                    break;
                {
                    const uint8_t command = sb[1];
                    std::vector<uint8_t> value(sb.begin() + 2, sb.end());
                    const bool lineControl = command == 5 && !value.empty() && value[0] >= 7 && value[0] <= 12;
                    if (lineControl && !b.answerLines)
                        break;
                    const bool request = value.empty() || (value.size() == 1 && value[0] == 0) ||
                                         (command == 1 && value == std::vector<uint8_t>{0, 0, 0, 0});
                    if (request && command == 1)
                        value = {0, 0, 0x25, 0x80};
                    else if (request && command >= 2 && command <= 4)
                        value = {static_cast<uint8_t>(command == 2 ? 8 : command == 3 ? 3 : 1)};
                    if (command == 3 && !request && b.parity >= 0)
                        value = {static_cast<uint8_t>(b.parity)};
                    if (command == 1 && !request && b.baudRate >= 0) {
                        const auto rate = static_cast<uint32_t>(b.baudRate);
                        value = {static_cast<uint8_t>(rate >> 24), static_cast<uint8_t>(rate >> 16),
                                 static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate)};
                    }
                    if (command == 5 && value.size() == 1) {
                        std::lock_guard lock(mutex_);
                        if (value[0] == DtrOn || value[0] == DtrOff)
                            dtr_ = value[0] == DtrOn;
                        if (value[0] == RtsOn || value[0] == RtsOff)
                            rts_ = value[0] == RtsOn;
                    }
                    const std::vector<uint8_t> answer = Subnegotiation(static_cast<uint8_t>(command + 100), value);
                    reply.insert(reply.end(), answer.begin(), answer.end());
                    if (command == 4 && b.lineStateAfterSettings != 0) {
                        const auto notice = Subnegotiation(106, {b.lineStateAfterSettings});
                        reply.insert(reply.end(), notice.begin(), notice.end());
                    }
                }
                break;
            }
        }
        SendAll(fd, reply);
    }
}

void ScriptedServer::FloodNegotiation(int fd)
{
    if (behaviour_.flood == Flood::AfterOption)
        SendAll(fd, {Iac, Do, ComPort});
    // Offers and requests of options the client does not know (each one refused again), a NOP and a
    // modem-state notification: every one is handled and answered, none settles anything.
    const std::vector<uint8_t> round{Iac, Will, Echo, Iac, Do,      TerminalType, Iac,  Will, SuppressGoAhead,
                                     Iac, Nop,  Iac,  Sb,  ComPort, 107,          0x30, Iac,  Se};
    std::vector<uint8_t> burst;
    for (int i = 0; i < 256; ++i)
        burst.insert(burst.end(), round.begin(), round.end());
    size_t at = 0;  // where the stream goes on, so that no command is cut in two
    while (!stopping_) {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        // The client's replies are read and dropped, so that it never waits for us to take them.
        if ((p.revents & POLLIN) != 0) {
            uint8_t chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return;
        }
        if ((p.revents & (POLLHUP | POLLERR)) != 0)
            return;
        if ((p.revents & POLLOUT) == 0)
            continue;
        const size_t size = behaviour_.trickle ? 1 : burst.size() - at;
        const ssize_t sent = ::send(fd, burst.data() + at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (sent > 0)
            at = (at + static_cast<size_t>(sent)) % burst.size();
        if (behaviour_.trickle)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

uint16_t UnusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace vantor::test
