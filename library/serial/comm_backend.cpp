#include "comm_backend.h"

#include "termios_backend.h"

namespace vantor {

std::unique_ptr<CommBackend> MakeCommBackend(const std::string& /*portName*/)
{
    return std::make_unique<TermiosBackend>();
}

}  // namespace vantor
