// The choice of backend for a port name. Kept apart from comm_backend.h so that the interface does
// not depend on its implementations: each backend includes the interface, and only this file and
// its callers know them all.
#pragma once

#include <memory>
#include <string>

#include "serial/comm_backend.h"

namespace vantor {

// Picks the backend for a port name: rfc2217://host:port for network ports, devices otherwise.
std::unique_ptr<CommBackend> MakeCommBackend(const std::string& portName);

}  // namespace vantor
