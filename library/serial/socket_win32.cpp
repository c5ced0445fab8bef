#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>

#include "platform/system_text_win32.h"
#include "serial/socket_api.h"

namespace vantor::net {

namespace {

SOCKET Handle(int socket)
{
    return static_cast<SOCKET>(static_cast<unsigned>(socket));
}

// Winsock's codes for the cases the caller tells apart, as the errno values it compares with.
int ErrnoFor(int error)
{
    switch (error) {
    case WSAEWOULDBLOCK: return EWOULDBLOCK;
    case WSAEINTR: return EINTR;
    case WSAETIMEDOUT: return ETIMEDOUT;
    case WSAECONNRESET: return ECONNRESET;
    default: return error;
    }
}

}  // namespace

const int SocketWouldBlock = EWOULDBLOCK;
// A non-blocking connect on Winsock says WSAEWOULDBLOCK where BSD sockets say EINPROGRESS.
const int SocketInProgress = EWOULDBLOCK;

bool StartSockets()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

int Resolve(const std::string& host, const std::string& service, addrinfo** addresses)
{
    if (!StartSockets())
        return EAI_FAIL;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    return ::getaddrinfo(host.c_str(), service.c_str(), &hints, addresses);
}

void FreeResolved(addrinfo* addresses)
{
    ::freeaddrinfo(addresses);
}

std::string ResolveErrorText(int status)
{
    return platform::WindowsErrorText(static_cast<unsigned long>(status));
}

int OpenSocket(const addrinfo& address)
{
    const SOCKET s = ::WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr, 0,
                                  WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return -1;
    u_long nonBlocking = 1;
    if (::ioctlsocket(s, static_cast<long>(FIONBIO), &nonBlocking) != 0) {
        ::closesocket(s);
        return -1;
    }
    return static_cast<int>(s);
}

int StartConnect(int socket, const addrinfo& address)
{
    return ::connect(Handle(socket), address.ai_addr, static_cast<int>(address.ai_addrlen));
}

int PendingSocketError(int socket)
{
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(Handle(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        return LastSocketError();
    return ErrnoFor(error);
}

void CloseSocket(int socket)
{
    ::closesocket(Handle(socket));
}

void SetNoDelay(int socket)
{
    const BOOL on = TRUE;
    ::setsockopt(Handle(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// select rather than WSAPoll: WSAPoll does not report a connection that failed.
int SocketWait(int socket, unsigned wanted, int timeoutMs)
{
    const SOCKET s = Handle(socket);
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if ((wanted & SocketReadable) != 0)
        FD_SET(s, &readable);
    if ((wanted & SocketWritable) != 0)
        FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = ::select(0, &readable, &writable, &failed, timeoutMs < 0 ? nullptr : &timeout);
    if (ready <= 0)
        return ready;
    unsigned found = 0;
    if (FD_ISSET(s, &readable))
        found |= SocketReadable;
    if (FD_ISSET(s, &writable))
        found |= SocketWritable;
    if (FD_ISSET(s, &failed))
        found |= SocketFailed;
    return static_cast<int>(found);
}

long ReceiveNow(int socket, void* buffer, size_t size)
{
    const int length = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
    return ::recv(Handle(socket), static_cast<char*>(buffer), length, 0);
}

long SendNow(int socket, const void* data, size_t size)
{
    const int length = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
    return ::send(Handle(socket), static_cast<const char*>(data), length, 0);
}

int LastSocketError()
{
    return ErrnoFor(::WSAGetLastError());
}

std::string SocketErrorText(int error)
{
    switch (error) {
    case EWOULDBLOCK: error = WSAEWOULDBLOCK; break;
    case EINTR: error = WSAEINTR; break;
    case ETIMEDOUT: error = WSAETIMEDOUT; break;
    case ECONNRESET: error = WSAECONNRESET; break;
    default: break;
    }
    return platform::WindowsErrorText(static_cast<unsigned long>(error));
}

}  // namespace vantor::net
