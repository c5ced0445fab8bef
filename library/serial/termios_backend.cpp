#include "serial/termios_backend.h"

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

#include "platform/format.h"
#include "serial/port_names.h"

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

// EBUSY on a tty is another open that holds it exclusively (TIOCEXCL) or its lock: the user
// needs to know that some program has the port, more than the system's bare words.
std::string OpenErrorText(int error)
{
    if (error == EBUSY)
        return std::string("In use by another program (") + std::strerror(error) + ")";
    return std::strerror(error);
}

}  // namespace

TermiosBackend::TermiosBackend(ArbitraryRateSetter setArbitraryRate) : setArbitraryRate_(setArbitraryRate) {}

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
        reason = OpenErrorText(errno);
        return false;
    }
    // The port is ours alone: TIOCEXCL keeps other opens out (root excepted), the lock covers
    // root and other programs that honour it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        reason = OpenErrorText(errno == EWOULDBLOCK ? EBUSY : errno);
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
    hangUpNoted_ = false;
    haveCounts_ = ::ioctl(fd_, TIOCGICOUNT, &counts_) == 0;
    if (pseudoTerminal_)
        Note("a pseudo-terminal: no parity, no modem lines, no line-error counters (ENOTTY)");
    return true;
}

bool TermiosBackend::ReadLineSettings()
{
    if (::tcgetattr(fd_, &settings_) != 0)
        return false;
    original_ = settings_;
    haveOriginal_ = true;
    originalArbitraryRate_ = 0;
    ReadArbitraryBaudRate(fd_, originalArbitraryRate_);
    return true;
}

bool TermiosBackend::ApplyLineSettings(int32_t baudRate)
{
    if (baudRate <= 0)
        return false;
    const termios wanted = BuildLineSettings(settings_, baudRate);
    if (::tcsetattr(fd_, TCSANOW, &wanted) != 0 && !AcceptPseudoTerminalParity(fd_, wanted))
        return false;
    settings_ = wanted;
    // Standard rates went in with the record (cfsetspeed) and need nothing more: they work on
    // drivers and kernels without termios2.
    if (StandardSpeed(baudRate).has_value() || setArbitraryRate_(fd_, baudRate))
        return true;
    const int error = errno;
    if (Tracing())
        Note(error == ENOTTY || error == EINVAL
                 ? Format("%ld baud has no Bxxx constant and the driver has no termios2 (%s): only standard rates",
                          static_cast<long>(baudRate), std::strerror(error))
                 : Format("%ld baud refused: %s", static_cast<long>(baudRate), std::strerror(error)));
    return false;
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

void TermiosBackend::RestoreSettings()
{
    if (!haveOriginal_)
        return;
    haveOriginal_ = false;
    // After the output has drained, so that the last bytes still leave at the rate they were
    // written for. A hung-up device refuses at once; there is nothing left to restore on it.
    termios restored = original_;
    if (keepLinesOnClose_)
        restored.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    if (::tcsetattr(fd_, TCSADRAIN, &restored) != 0 && !hangUpNoted_ && Tracing())
        Note(Format("the settings found at open could not be restored: %s", std::strerror(errno)));
    if (originalArbitraryRate_ > 0 && !setArbitraryRate_(fd_, originalArbitraryRate_) && Tracing())
        Note(Format("the rate found at open, %ld baud, could not be restored: %s",
                    static_cast<long>(originalArbitraryRate_), std::strerror(errno)));
}

void TermiosBackend::CloseDevice()
{
    if (fd_ < 0)
        return;
    RestoreSettings();
    // Exclusive mode belongs to the tty, not to our descriptor: give it back before closing. The
    // lock goes with the descriptor.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool TermiosBackend::HungUp()
{
    pollfd p{fd_, POLLIN, 0};
    int n = 0;
    while ((n = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    if (n < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0)
        return false;
    // A pty whose other side closed without hanging us up may still hold input for us.
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) == 0 && queued > 0)
        return false;
    if (!hangUpNoted_)
        Note("the device hung up: its other side closed, or it was unplugged");
    hangUpNoted_ = true;
    return true;
}

bool TermiosBackend::Read(uint8_t* buffer, uint32_t wanted, uint32_t& got, int& error)
{
    got = 0;
    if (wanted == 0)
        return true;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, wanted);
        // With VMIN and VTIME 0, "nothing yet" and "hung up" both read as 0 bytes.
        if (n == 0 && HungUp()) {
            error = EIO;
            return false;
        }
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

// Not const although it could be: it changes the line, which is what the object stands for.
bool TermiosBackend::SetModemLine(int line, bool level)  // NOLINT(readability-make-member-function-const)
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

void TermiosBackend::KeepLinesOnClose(bool keep)
{
    keepLinesOnClose_ = keep;
    termios wanted = settings_;
    if (keep)
        wanted.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    else
        wanted.c_cflag |= (original_.c_cflag & HUPCL);
    if (::tcsetattr(fd_, TCSANOW, &wanted) == 0 || AcceptPseudoTerminalParity(fd_, wanted))
        settings_ = wanted;
    else if (Tracing())
        Note(Format("hang-up on close could not be %s: %s", keep ? "turned off" : "restored", std::strerror(errno)));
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

WaitResult TermiosBackend::WaitReadable(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return WaitResult::TimedOut;
        // A descriptor that poll refuses will not become readable either.
        if (n < 0)
            return WaitResult::HungUp;
        // A hung-up tty polls readable too (its reads give 0 bytes): the hang-up bits decide.
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && HungUp())
            return WaitResult::HungUp;
        return WaitResult::Readable;
    }
}

}  // namespace vantor
