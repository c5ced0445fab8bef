// A pseudo-terminal whose master side the test holds as the far end of the line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantor::test {

class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master_, &slave_, name, &raw, nullptr) == 0)
            path_ = name;
    }
    ~PtyPair()
    {
        CloseMaster();
        if (slave_ >= 0)
            ::close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& Path() const { return path_; }
    void Send(const std::vector<uint8_t>& bytes) const { (void)!::write(master_, bytes.data(), bytes.size()); }
    // What the far end received once count bytes came, or what came within the bound.
    std::vector<uint8_t> ReceiveCount(size_t count, int boundMs = 10000) const
    {
        std::vector<uint8_t> out;
        pollfd p{master_, POLLIN, 0};
        while (out.size() < count && ::poll(&p, 1, boundMs) > 0 && (p.revents & POLLIN)) {
            uint8_t buf[256];
            const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    // The line settings as the slave side shows them; the test's own descriptor stays open, so
    // they outlive the port's open and close.
    termios SlaveSettings() const
    {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }
    void SetSlaveSettings(const termios& t) const { ::tcsetattr(slave_, TCSANOW, &t); }
    int Slave() const { return slave_; }
    // Everything the far end received within the time-out.
    std::vector<uint8_t> Receive(int timeoutMs = 200) const
    {
        std::vector<uint8_t> out;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
            uint8_t buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
            timeoutMs = 20;
        }
        return out;
    }
    void CloseMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace vantor::test
