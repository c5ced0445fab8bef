// How the port names users know map onto devices.
#pragma once

#include <string>

namespace vantor {

// A name with "/" is a path; "COMn" is /dev/ttyS<n-1>; any other bare name lives under /dev.
std::string DevicePathForPortName(const std::string& name);

// True for rfc2217://host:port names, which reach a serial port over the network.
bool IsNetworkPortName(const std::string& name);

}  // namespace vantor
