// Arbitrary baud rates through termios2 (BOTHER). <asm/termbits.h> redefines the names of
// <termios.h>, so this file includes only the kernel's header.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

namespace vantor {

bool SetArbitraryBaudRate(int fd, int32_t baudRate)
{
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = static_cast<speed_t>(baudRate);
    settings.c_ospeed = static_cast<speed_t>(baudRate);
    return ioctl(fd, TCSETS2, &settings) == 0;
}

bool ReadArbitraryBaudRate(int fd, int32_t& baudRate)
{
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0 || (settings.c_cflag & CBAUD) != BOTHER || settings.c_ospeed == 0)
        return false;
    baudRate = static_cast<int32_t>(settings.c_ospeed);
    return true;
}

}  // namespace vantor
