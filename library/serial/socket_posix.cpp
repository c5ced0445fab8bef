#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/socket_api.h"

namespace vantor::net {

const int SocketWouldBlock = EWOULDBLOCK;
const int SocketInProgress = EINPROGRESS;

bool StartSockets()
{
    return true;
}

int Resolve(const std::string& host, const std::string& service, addrinfo** addresses)
{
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
    return ::gai_strerror(status);
}

int OpenSocket(const addrinfo& address)
{
    return ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
}

int StartConnect(int socket, const addrinfo& address)
{
    return ::connect(socket, address.ai_addr, address.ai_addrlen);
}

int PendingSocketError(int socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

void CloseSocket(int socket)
{
    ::close(socket);
}

void SetNoDelay(int socket)
{
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int SocketWait(int socket, unsigned wanted, int timeoutMs)
{
    pollfd p{socket, 0, 0};
    if ((wanted & SocketReadable) != 0)
        p.events |= POLLIN;
    if ((wanted & SocketWritable) != 0)
        p.events |= POLLOUT;
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0)
        return ready;
    unsigned found = 0;
    if ((p.revents & POLLIN) != 0)
        found |= SocketReadable;
    if ((p.revents & POLLOUT) != 0)
        found |= SocketWritable;
    if ((p.revents & (POLLERR | POLLHUP)) != 0)
        found |= SocketFailed;
    return static_cast<int>(found);
}

long ReceiveNow(int socket, void* buffer, size_t size)
{
    return ::recv(socket, buffer, size, MSG_DONTWAIT);
}

long SendNow(int socket, const void* data, size_t size)
{
    return ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

int LastSocketError()
{
    return errno;
}

std::string SocketErrorText(int error)
{
    return std::strerror(error);
}

}  // namespace vantor::net
