// The few socket calls the network port makes, on BSD sockets or on Winsock. Sockets are kept as
// int (a Winsock SOCKET is a small handle value) with -1 for none; error codes are errno values
// on both systems for the cases the caller tells apart (SocketWouldBlock, SocketInProgress,
// EINTR, ETIMEDOUT, ECONNRESET), the system's own code otherwise.
#pragma once

#include <cstddef>
#include <string>

struct addrinfo;

namespace vantor::net {

// What SocketWait reports, as bits.
enum SocketReady : unsigned {
    SocketReadable = 1,
    SocketWritable = 2,
    SocketFailed = 4,
};

// The codes a non-blocking socket gives when it has to wait.
extern const int SocketWouldBlock;
extern const int SocketInProgress;

// Makes the socket calls usable (Winsock's start-up, once per process); false when they are not.
bool StartSockets();

// getaddrinfo and freeaddrinfo, and the text of a resolver failure.
int Resolve(const std::string& host, const std::string& service, addrinfo** addresses);
void FreeResolved(addrinfo* addresses);
std::string ResolveErrorText(int status);

// A non-blocking stream socket not inherited by child processes, or -1 with the error in
// LastSocketError.
int OpenSocket(const addrinfo& address);
// Starts the connection: 0 when connected, else -1 with LastSocketError (SocketInProgress while
// it goes on).
int StartConnect(int socket, const addrinfo& address);
// The error a finished connection attempt left (0 for none).
int PendingSocketError(int socket);
void CloseSocket(int socket);
void SetNoDelay(int socket);

// Waits at most timeoutMs for what wanted asks (SocketReadable and/or SocketWritable) and
// returns the SocketReady bits found, 0 on time-out, -1 on failure with LastSocketError.
int SocketWait(int socket, unsigned wanted, int timeoutMs);

// recv and send that never wait; -1 with LastSocketError when they would, 0 from recv once the
// far end closed. send never raises a signal.
long ReceiveNow(int socket, void* buffer, size_t size);
long SendNow(int socket, const void* data, size_t size);

int LastSocketError();
std::string SocketErrorText(int error);

}  // namespace vantor::net
