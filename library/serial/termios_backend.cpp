#include "termios_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "port_names.h"
#include "termios_settings.h"

namespace vantor {

namespace {

bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    // Unix98 pseudo-terminal slaves have majors 136 to 143.
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

// A pseudo-terminal has no wire and so no parity: it drops PARENB and the C library then reports
// the whole call as failed. Everything else did apply, which is all a pty can honour.
bool AcceptPseudoTerminalParity(int fd, const termios& wanted)
{
    termios actual{};
    if (!IsPseudoTerminal(fd) || ::tcgetattr(fd, &actual) != 0)
        return false;
    const tcflag_t ignored = PARENB | PARODD;
    return (actual.c_cflag & ~ignored) == (wanted.c_cflag & ~ignored) && actual.c_lflag == wanted.c_lflag &&
           cfgetospeed(&actual) == cfgetospeed(&wanted);
}

}  // namespace

TermiosBackend::~TermiosBackend()
{
    CloseDevice();
}

bool TermiosBackend::OpenDevice(const std::string& name, std::string& reason)
{
    const std::string path = DevicePathForPortName(name);
    // Non-blocking so that a modem-control port without carrier cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // The port is ours alone: TIOCEXCL keeps other opens out (root excepted), the lock covers
    // root and other programs that honour it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        reason = std::strerror(errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    // Writes block until the driver has taken the bytes.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    pseudoTerminal_ = IsPseudoTerminal(fd_);
    haveCounts_ = ::ioctl(fd_, TIOCGICOUNT, &counts_) == 0;
    return true;
}

bool TermiosBackend::ReadLineSettings()
{
    return ::tcgetattr(fd_, &settings_) == 0;
}

bool TermiosBackend::ApplyLineSettings(int32_t baudRate)
{
    if (baudRate <= 0)
        return false;
    const termios wanted = BuildLineSettings(settings_, baudRate);
    if (::tcsetattr(fd_, TCSANOW, &wanted) != 0 && !AcceptPseudoTerminalParity(fd_, wanted))
        return false;
    settings_ = wanted;
    if (!StandardSpeed(baudRate).has_value())
        return SetArbitraryBaudRate(fd_, baudRate);
    return true;
}

bool TermiosBackend::ApplyTimeouts()
{
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

void TermiosBackend::CloseDevice()
{
    if (fd_ < 0)
        return;
    // Exclusive mode belongs to the tty, not to our descriptor: give it back before closing.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool TermiosBackend::Read(uint8_t* buffer, uint32_t wanted, uint32_t& got, int& error)
{
    got = 0;
    if (wanted == 0)
        return true;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, wanted);
        if (n >= 0) {
            got = static_cast<uint32_t>(n);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return true;
        error = errno;
        return false;
    }
}

bool TermiosBackend::Write(const uint8_t* data, uint32_t count, uint32_t& written, int& error)
{
    written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, data + written, count - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        written += static_cast<uint32_t>(n);
    }
    return true;
}

void TermiosBackend::PurgeOutput()
{
    // A pseudo-terminal has no transmitter: its "unsent output" is what the program at the other
    // end has not read yet, and the adapter's pauses that make a purge harmless on a wire do not
    // guarantee that read on a busy machine. Bytes written there count as sent.
    if (pseudoTerminal_)
        return;
    ::tcflush(fd_, TCOFLUSH);
}

void TermiosBackend::PurgeInput()
{
    ::tcflush(fd_, TCIFLUSH);
}

bool TermiosBackend::SetModemLine(int line, bool level)
{
    return ::ioctl(fd_, level ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

bool TermiosBackend::SetDtr(bool level)
{
    return SetModemLine(TIOCM_DTR, level);
}

bool TermiosBackend::SetRts(bool level)
{
    return SetModemLine(TIOCM_RTS, level);
}

uint32_t TermiosBackend::TakeLineErrors()
{
    // Drivers count line errors instead of latching flags; the flags are what grew since last time.
    serial_icounter_struct now{};
    if (!haveCounts_ || ::ioctl(fd_, TIOCGICOUNT, &now) != 0)
        return 0;
    uint32_t errors = 0;
    if (now.buf_overrun != counts_.buf_overrun)
        errors |= CommErrorRxOver;
    if (now.overrun != counts_.overrun)
        errors |= CommErrorOverrun;
    if (now.parity != counts_.parity)
        errors |= CommErrorRxParity;
    if (now.frame != counts_.frame)
        errors |= CommErrorFrame;
    if (now.brk != counts_.brk)
        errors |= CommErrorBreak;
    counts_ = now;
    return errors;
}

bool TermiosBackend::GetStatus(uint32_t& errors, CommQueueStatus& queue)
{
    int in = 0;
    if (::ioctl(fd_, FIONREAD, &in) != 0)
        return false;
    int out = 0;
    if (::ioctl(fd_, TIOCOUTQ, &out) != 0)
        out = 0;
    errors = TakeLineErrors();
    queue.cbInQue = static_cast<uint32_t>(in);
    queue.cbOutQue = static_cast<uint32_t>(out);
    return true;
}

bool TermiosBackend::GetModemStatus(uint32_t& bits)
{
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0)
        return false;
    bits = ((lines & TIOCM_CTS) ? ModemCts : 0u) | ((lines & TIOCM_DSR) ? ModemDsr : 0u) |
           ((lines & TIOCM_RI) ? ModemRing : 0u) | ((lines & TIOCM_CD) ? ModemCarrier : 0u);
    return true;
}

bool TermiosBackend::WaitReadable(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n > 0) {
            if ((p.revents & POLLIN) != 0)
                return true;
            // Hung up with nothing to read: the wait still lasts its time, so callers keep their pace.
            std::this_thread::sleep_until(deadline);
            return false;
        }
        if (n == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace vantor
