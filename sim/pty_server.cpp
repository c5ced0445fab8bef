#include "vantor_sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vantor::sim {

namespace {

constexpr std::size_t ReadChunk = 512;
// Answers the host has not read yet, beyond what the pseudo-terminal holds. A host that never reads
// would otherwise let them pile up for ever; a real line loses what the host's receive buffer
// cannot hold, and so do we beyond this (the loader's longest answer is 260 bytes).
constexpr std::size_t MaxUnsent = 65536;

// Raw: no echo, no line editing, no CR/LF translation, no XON/XOFF, so every byte passes unchanged
// both ways. A pseudo-terminal ignores parity, so 8E1 cannot be set; the host's own settings apply
// on top of these when it opens the slave.
bool MakeRaw(int fd)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

timespec Remaining(TimePoint until, TimePoint now)
{
    if (until <= now)
        return timespec{0, 0};
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
    return timespec{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
}

}  // namespace

PtyServer::PtyServer(Adapter& adapter) : adapter_(adapter) {}

PtyServer::~PtyServer()
{
    Stop();
}

bool PtyServer::Start(const std::string& linkPath)
{
    if (Running()) {
        errorText_ = "pseudo-terminal server already running on " + devicePath_;
        return false;
    }
    if (!OpenTerminal() || !MakeLink(linkPath)) {
        CloseTerminal();
        return false;
    }
    stopping_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void PtyServer::Stop()
{
    if (thread_.joinable()) {
        stopping_ = true;
        const uint64_t one = 1;
        // The eventfd counter cannot overflow from one write; the poll wakes up on it.
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    CloseTerminal();
}

bool PtyServer::Fail(const std::string& what, int error)
{
    errorText_ = what + ": " + std::strerror(error);
    return false;
}

bool PtyServer::OpenTerminal()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return Fail("cannot open a pseudo-terminal", errno);
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return Fail("cannot unlock the pseudo-terminal", errno);
    char name[PATH_MAX];
    if (::ptsname_r(master_, name, sizeof name) != 0)
        return Fail("cannot name the pseudo-terminal's slave", errno);
    devicePath_ = name;
    // Holding the slave open ourselves keeps the master from seeing a hang-up whenever the host
    // closes its port, so a host may close and reopen at will. It is never read: the host's bytes
    // must reach the host. It is never locked either: the host takes flock and TIOCEXCL on it.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        return Fail("cannot open " + devicePath_, errno);
    if (!MakeRaw(slave_) || !MakeRaw(master_))
        return Fail("cannot make " + devicePath_ + " raw", errno);
    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail("cannot make the pseudo-terminal non-blocking", errno);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0)
        return Fail("cannot create an event descriptor", errno);
    return true;
}

bool PtyServer::MakeLink(const std::string& linkPath)
{
    if (linkPath.empty())
        return true;
    // A link left behind by an earlier run is replaced; anything else at that path is not ours.
    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            errorText_ = "cannot make the link " + linkPath + ": a file that is not a symbolic link is in the way";
            return false;
        }
        ::unlink(linkPath.c_str());
    }
    if (::symlink(devicePath_.c_str(), linkPath.c_str()) != 0)
        return Fail("cannot make the link " + linkPath, errno);
    linkPath_ = linkPath;
    return true;
}

void PtyServer::CloseTerminal()
{
    if (!linkPath_.empty()) {
        // Only our own link goes: another server may have taken the path over since.
        std::array<char, PATH_MAX> target{};
        const ssize_t length = ::readlink(linkPath_.c_str(), target.data(), target.size() - 1);
        if (length > 0 && std::string(target.data(), static_cast<std::size_t>(length)) == devicePath_)
            ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    for (int* fd : {&wake_, &slave_, &master_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    devicePath_.clear();
}

void PtyServer::Serve()
{
    std::vector<uint8_t> unsent;
    std::array<uint8_t, ReadChunk> buffer{};
    while (!stopping_) {
        const std::vector<uint8_t> due = adapter_.TakeDue(Clock::now());
        const std::size_t room = MaxUnsent - std::min(unsent.size(), MaxUnsent);
        unsent.insert(unsent.end(), due.begin(), due.begin() + static_cast<std::ptrdiff_t>(std::min(room, due.size())));
        if (!unsent.empty()) {
            const ssize_t written = ::write(master_, unsent.data(), unsent.size());
            if (written > 0)
                unsent.erase(unsent.begin(), unsent.begin() + written);
            else if (written < 0 && errno != EAGAIN && errno != EINTR)
                unsent.clear();  // nobody can take them; a real line would lose them too
        }

        std::array<pollfd, 2> fds{pollfd{master_, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
        if (!unsent.empty())
            fds[0].events |= POLLOUT;  // the host has not read enough for the rest to fit
        timespec timeout{};
        const timespec* wait = nullptr;
        if (const std::optional<TimePoint> next = adapter_.NextDue(); next && unsent.empty()) {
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
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t got = ::read(master_, buffer.data(), buffer.size());
            if (got > 0)
                adapter_.Receive(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(got)), Clock::now());
        } else if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            // Not expected while we hold the slave; wait for Stop rather than spin on it.
            pollfd wakeOnly{wake_, POLLIN, 0};
            const timespec pause{0, 50'000'000};
            ::ppoll(&wakeOnly, 1, &pause, nullptr);
        }
    }
}

}  // namespace vantor::sim
