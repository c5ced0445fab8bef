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

// The termios speeds a pseudo-terminal keeps, and the rates they stand for.
struct Speed {
    speed_t code;
    uint32_t baud;
};
constexpr Speed Speeds[] = {
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},         {B150, 150},
    {B200, 200},         {B300, 300},         {B600, 600},         {B1200, 1200},       {B1800, 1800},
    {B2400, 2400},       {B4800, 4800},       {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
    {B57600, 57600},     {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
    {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
};

uint32_t BaudOf(speed_t code)
{
    for (const Speed& speed : Speeds)
        if (speed.code == code)
            return speed.baud;
    return 0;
}

// The device's line on the slave, as far as a pseudo-terminal keeps it: the rate, if termios has a
// code for it, and the stop bits.
bool SetSlaveLine(int fd, const LineSettings& line)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return false;
    for (const Speed& speed : Speeds)
        if (speed.baud == line.baud)
            ::cfsetspeed(&settings, speed.code);
    if (line.stopBits == StopBits::One)
        settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    else
        settings.c_cflag |= CSTOPB;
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

PtyServer::PtyServer(SerialDevice& device) : device_(device) {}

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
    if (!MakeRaw(slave_) || !MakeRaw(master_) || !SetSlaveLine(slave_, device_.Line()))
        return Fail("cannot make " + devicePath_ + " raw", errno);
    // What the host changes from here on is its own setting.
    termios settings{};
    ::tcgetattr(slave_, &settings);
    baud_ = BaudOf(::cfgetospeed(&settings));
    twoStopBits_ = (settings.c_cflag & CSTOPB) != 0;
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
        const std::vector<uint8_t> due = device_.TakeDue(Clock::now());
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
        if (const std::optional<TimePoint> next = device_.NextDue(); next && unsent.empty()) {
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
            if (got > 0) {
                PassLine();
                device_.Receive(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(got)), Clock::now());
            }
        } else if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            // Not expected while we hold the slave; wait for Stop rather than spin on it.
            pollfd wakeOnly{wake_, POLLIN, 0};
            const timespec pause{0, 50'000'000};
            ::ppoll(&wakeOnly, 1, &pause, nullptr);
        }
    }
}

void PtyServer::PassLine()
{
    termios settings{};
    if (::tcgetattr(slave_, &settings) != 0)
        return;
    const uint32_t baud = BaudOf(::cfgetospeed(&settings));
    const bool twoStopBits = (settings.c_cflag & CSTOPB) != 0;
    if (baud == baud_ && twoStopBits == twoStopBits_)
        return;
    baud_ = baud;
    twoStopBits_ = twoStopBits;
    LineSettings line = device_.Line();
    if (baud != 0)
        line.baud = baud;
    line.stopBits = twoStopBits ? StopBits::Two : StopBits::One;
    device_.SetLineSettings(line, Clock::now());
}

}  // namespace vantor::sim
