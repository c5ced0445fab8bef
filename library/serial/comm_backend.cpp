#include "comm_backend.h"

#include "port_names.h"
#include "rfc2217_backend.h"
#include "termios_backend.h"

namespace vantor {

std::unique_ptr<CommBackend> MakeCommBackend(const std::string& portName)
{
    if (IsNetworkPortName(portName))
        return std::make_unique<Rfc2217Backend>();
    return std::make_unique<TermiosBackend>();
}

}  // namespace vantor
