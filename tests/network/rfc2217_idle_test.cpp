// The network server's one host slot: a host that connected and went quiet is dropped after the
// idle limit so that the next one gets in, a host that keeps speaking keeps the port, and a second
// host is refused at once while the slot is taken.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "serial/comm_port.h"
#include "vantor_sim/adapter.h"
#include "vantor_sim/rfc2217_server.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// A bare TCP client: it says only what the test makes it say, not even the Telnet answers a real
// client would give to the server's offers.
class RawHost {
public:
    explicit RawHost(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
    }
    ~RawHost()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;

    bool Connected() const { return connected_; }

    // IAC NOP: a Telnet command that asks for nothing, the least a host can say.
    bool SendNop() const
    {
        static constexpr uint8_t Nop[] = {255, 241};
        return ::send(fd_, Nop, sizeof Nop, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof Nop);
    }

    // Reads what the server sends until it closes the connection (true) or the deadline passes
    // (false).
    bool ClosedByServerBefore(Steady::time_point deadline) const
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
            if (left <= 0ms)
                return false;
            pollfd fd{fd_, POLLIN, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready <= 0)
                continue;
            uint8_t chunk[256];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0)
                return true;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

struct IdleCase {
    const char* name;
    std::chrono::milliseconds limit;  // 0: no limit
    bool speaks;                      // an IAC NOP every tenth of the limit (or of 100 ms)
    bool dropped;
};

void PrintTo(const IdleCase& row, std::ostream* out)
{
    *out << row.name;
}

class IdleHost : public ::testing::TestWithParam<IdleCase> {
protected:
    IdleHost() : server(adapter)
    {
        server.SetLog([this](const std::string& line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
        });
    }

    std::vector<std::string> Log()
    {
        std::lock_guard lock(mutex);
        return log;
    }

    sim::Adapter adapter;
    sim::Rfc2217Server server;
    std::mutex mutex;
    std::vector<std::string> log;
};

TEST_P(IdleHost, OnlyAHostThatSaysNothingLosesThePort)
{
    const IdleCase& c = GetParam();
    server.SetIdleTimeout(c.limit);
    ASSERT_TRUE(server.Start()) << server.ErrorText();
    RawHost first(server.Port());
    ASSERT_TRUE(first.Connected());

    // A dropped host is waited for generously; a kept one is watched over several limits.
    const auto watch = c.dropped ? 20s : std::max<Steady::duration>(4 * c.limit, 1s);
    const auto step = c.limit > 0ms ? c.limit / 10 : 100ms;
    const Steady::time_point end = Steady::now() + watch;
    bool closed = false;
    while (!closed && Steady::now() < end) {
        if (c.speaks) {
            ASSERT_TRUE(first.SendNop());
        }
        closed = first.ClosedByServerBefore(std::min(end, Steady::now() + step));
    }
    EXPECT_EQ(closed, c.dropped);

    if (c.dropped) {
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_TRUE(Log()[0].starts_with("dropped 127.0.0.1:")) << Log()[0];
        EXPECT_TRUE(Log()[0].ends_with(": nothing received for 0.2 s")) << Log()[0];
        // The slot is free: the next host opens the port and is served.
        CCommPort next;
        ASSERT_EQ(next.Open(server.PortName(), 9600), 1) << next.ErrorText();
        ASSERT_EQ(next.SetDTR(1), 1) << next.ErrorText();
        EXPECT_TRUE(server.Dtr());
        EXPECT_EQ(server.Connections(), 2);
    } else {
        EXPECT_TRUE(Log().empty()) << Log()[0];
        // The slot is still taken: a second host is closed at once rather than left hanging.
        RawHost second(server.Port());
        ASSERT_TRUE(second.Connected());
        EXPECT_TRUE(second.ClosedByServerBefore(Steady::now() + 20s));
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_TRUE(Log()[0].starts_with("refused 127.0.0.1:")) << Log()[0];
        EXPECT_EQ(server.Connections(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rfc2217Server, IdleHost,
                         ::testing::Values(IdleCase{"SilentHostIsDropped", 200ms, false, true},
                                           IdleCase{"SpeakingHostIsKept", 400ms, true, false},
                                           IdleCase{"SilentHostIsKeptWithoutALimit", 0ms, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor
