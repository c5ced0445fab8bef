#include "serial/backend_factory.h"

#include "serial/port_names.h"
#include "serial/rfc2217_backend.h"
#ifdef _WIN32
#include "serial/win32_backend.h"
#else
#include "serial/termios_backend.h"
#endif

namespace vantor {

std::unique_ptr<CommBackend> MakeCommBackend(const std::string& portName)
{
    if (IsNetworkPortName(portName))
        return std::make_unique<Rfc2217Backend>();
#ifdef _WIN32
    return std::make_unique<Win32Backend>();
#else
    return std::make_unique<TermiosBackend>();
#endif
}

}  // namespace vantor
