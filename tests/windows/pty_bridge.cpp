// The far end of a serial line for the Windows tests under Wine, built for the build machine: a
// Windows process cannot make a pseudo-terminal, so this program makes a fresh one, connects to
// the test on loopback, tells it the terminal's path in one line ("/dev/pts/N\n") and then carries
// bytes both ways. When the test shuts its side down, the master closes (the line hangs up) and
// the connection closes after it, so that the test knows the hang-up has happened.
//
// Usage: pty_bridge PORT (the test's listening port on 127.0.0.1)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const long port = std::strtol(argv[1], nullptr, 10);
    if (port <= 0 || port > 65535)
        return 2;

    int master = -1;
    int slave = -1;
    char name[256] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0)
        return 1;
    // The slave stays open here too: without an open slave the master's reads fail at once, and
    // the port opens and closes the slave more than once in a test.

    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 1;
    const std::string line = std::string(name) + "\n";
    if (!WriteAll(connection, line.data(), line.size()))
        return 1;

    for (;;) {
        pollfd watched[2] = {{connection, POLLIN, 0}, {master, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        char buffer[4096];
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0)
                break;  // the test hung up
            if (!WriteAll(master, buffer, static_cast<size_t>(got)))
                return 1;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0 && !WriteAll(connection, buffer, static_cast<size_t>(got)))
                return 1;
        }
    }
    ::close(master);
    ::close(slave);
    ::close(connection);
    return 0;
}
