#include "network/scripted_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <utility>

namespace vantor::test {

namespace {

// Binds the socket to a port of the system's choosing on 127.0.0.1 and says which.
sockaddr_in BindToFreeLoopbackPort(int fd);

// The few socket calls the server makes, on BSD sockets or on Winsock, with sockets kept as int
// (a Winsock SOCKET is a small handle value) and -1 for none. The wake-up is an eventfd on Linux
// and a loopback datagram socket connected to itself on Windows, so that poll sees both.
#ifdef _WIN32
using SocketLength = int;
constexpr int NoSignal = 0;  // Winsock raises no signal for a closed peer

SOCKET Native(int socket)
{
    return static_cast<SOCKET>(socket);
}

int FromNative(SOCKET socket)
{
    return socket == INVALID_SOCKET ? -1 : static_cast<int>(socket);
}

void StartSockets()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

int OpenSocket(int type)
{
    StartSockets();
    return FromNative(::socket(AF_INET, type, 0));
}

int AcceptSocket(int listener)
{
    return FromNative(::accept(Native(listener), nullptr, nullptr));
}

void CloseSocket(int socket)
{
    ::closesocket(Native(socket));
}

long ReceiveSome(int socket, uint8_t* buffer, size_t size)
{
    return ::recv(Native(socket), reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
}

long SendSome(int socket, const uint8_t* data, size_t size, int flags)
{
    return ::send(Native(socket), reinterpret_cast<const char*>(data), static_cast<int>(size), flags);
}

bool Transient()
{
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

void SetNonBlocking(int socket)
{
    u_long on = 1;
    ::ioctlsocket(Native(socket), static_cast<long>(FIONBIO), &on);
}

pollfd Watch(int socket, short events)
{
    return pollfd{Native(socket), events, 0};
}

int Poll(pollfd* watched, size_t count, int timeoutMs)
{
    return ::WSAPoll(watched, static_cast<ULONG>(count), timeoutMs);
}

int OpenWake()
{
    const int wake = OpenSocket(SOCK_DGRAM);
    sockaddr_in address = BindToFreeLoopbackPort(wake);
    ::connect(Native(wake), reinterpret_cast<sockaddr*>(&address), sizeof address);
    SetNonBlocking(wake);
    return wake;
}

void SignalWake(int wake)
{
    const uint8_t one = 1;
    SendSome(wake, &one, 1, 0);
}

void DrainWake(int wake)
{
    uint8_t signals[64];
    while (ReceiveSome(wake, signals, sizeof signals) > 0) {
    }
}

void CloseWake(int wake)
{
    CloseSocket(wake);
}
#else
using SocketLength = socklen_t;
constexpr int NoSignal = MSG_NOSIGNAL;

int Native(int socket)
{
    return socket;
}

int OpenSocket(int type)
{
    return ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
}

int AcceptSocket(int listener)
{
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void CloseSocket(int socket)
{
    ::close(socket);
}

long ReceiveSome(int socket, uint8_t* buffer, size_t size)
{
    return ::recv(socket, buffer, size, 0);
}

long SendSome(int socket, const uint8_t* data, size_t size, int flags)
{
    return ::send(socket, data, size, flags);
}

bool Transient()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void SetNonBlocking(int socket)
{
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
}

pollfd Watch(int socket, short events)
{
    return pollfd{socket, events, 0};
}

int Poll(pollfd* watched, size_t count, int timeoutMs)
{
    return ::poll(watched, count, timeoutMs);
}

int OpenWake()
{
    return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void SignalWake(int wake)
{
    const uint64_t one = 1;
    (void)!::write(wake, &one, sizeof one);
}

void DrainWake(int wake)
{
    uint64_t count = 0;
    (void)!::read(wake, &count, sizeof count);
}

void CloseWake(int wake)
{
    ::close(wake);
}
#endif

sockaddr_in BindToFreeLoopbackPort(int fd)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SocketLength length = sizeof address;
    ::bind(Native(fd), reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(Native(fd), reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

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
        const long n = SendSome(fd, bytes.data() + sent, bytes.size() - sent, NoSignal);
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
    wake_ = OpenWake();
    listener_ = OpenSocket(SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SocketLength length = sizeof address;
    if (::bind(Native(listener_), reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::listen(Native(listener_), 1) == 0 &&
        ::getsockname(Native(listener_), reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    stopping_ = true;
    Wake();
    thread_.join();
    CloseSocket(listener_);
    CloseWake(wake_);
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
    SignalWake(wake_);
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
    DrainWake(wake_);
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
    pollfd current = Watch(fd, POLLIN);
    if (Poll(&current, 1, 200) > 0)
        return;
    const int newcomer = AcceptSocket(listener_);
    if (newcomer < 0)
        return;
    {
        std::lock_guard lock(mutex_);
        ++connections_;
    }
    CloseSocket(newcomer);
}

void ScriptedServer::Serve()
{
    while (!stopping_) {
        pollfd p = Watch(listener_, POLLIN);
        if (Poll(&p, 1, 50) <= 0)
            continue;
        const int fd = AcceptSocket(listener_);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        if (behaviour_.hangUpAtOnce)
            SendAll(fd, behaviour_.banner);
        else
            Handle(fd);
        CloseSocket(fd);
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
        pollfd p[3] = {Watch(fd, POLLIN), Watch(wake_, POLLIN), Watch(listener_, POLLIN)};
        if (Poll(p, 3, 50) <= 0)
            continue;
        // What the test queued goes out before the answer to anything the host sent after it, even
        // where the wake-up comes later than the host's bytes (a datagram on Windows may).
        if (!SendQueued(fd))
            return;
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            if ((p[2].revents & POLLIN) != 0)
                RefuseNewcomer(fd);
            continue;
        }
        uint8_t chunk[1024];
        const long got = ReceiveSome(fd, chunk, sizeof chunk);
        if (got <= 0)
            return;
        // Queued while these bytes were on their way (the host may send two requests before the
        // first is read): it still goes out ahead of their answers.
        if (!SendQueued(fd))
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
        for (long i = 0; i < got; ++i) {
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
    SetNonBlocking(fd);
    while (!stopping_) {
        pollfd p = Watch(fd, POLLIN | POLLOUT);
        if (Poll(&p, 1, 50) <= 0)
            continue;
        // The client's replies are read and dropped, so that it never waits for us to take them.
        if ((p.revents & POLLIN) != 0) {
            uint8_t chunk[4096];
            const long got = ReceiveSome(fd, chunk, sizeof chunk);
            if (got == 0 || (got < 0 && !Transient()))
                return;
        }
        if ((p.revents & (POLLHUP | POLLERR)) != 0)
            return;
        if ((p.revents & POLLOUT) == 0)
            continue;
        const size_t size = behaviour_.trickle ? 1 : burst.size() - at;
        const long sent = SendSome(fd, burst.data() + at, size, NoSignal);
        if (sent < 0 && !Transient())
            return;
        if (sent > 0)
            at = (at + static_cast<size_t>(sent)) % burst.size();
        if (behaviour_.trickle)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

uint16_t UnusedLoopbackPort()
{
    const int fd = OpenSocket(SOCK_STREAM);
    const sockaddr_in address = BindToFreeLoopbackPort(fd);
    CloseSocket(fd);
    return ntohs(address.sin_port);
}

}  // namespace vantor::test
