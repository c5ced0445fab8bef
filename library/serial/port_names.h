// How the port names users know map onto devices.
#pragma once

#include <cstdint>
#include <string>

namespace vantor {

// A name with "/" is a path; "COMn" is /dev/ttyS<n-1>; any other bare name lives under /dev; an
// empty name stays empty (no such file) on every system.
// Windows: a name with "\\", "/" or ":" is a path (\\.\COM12, Z:\dev\pts\3); COM1 to COM9 stay as
// they are; any other bare name (COM10 and up) is taken from the device namespace, \\.\<name>.
std::string DevicePathForPortName(const std::string& name);

// True for rfc2217://host:port names, which reach a serial port over the network.
bool IsNetworkPortName(const std::string& name);

// Splits rfc2217://host:port (an IPv6 host in brackets, a trailing "/" allowed) into the host,
// without brackets, and the port number. False when the name does not have that form.
bool ParseNetworkPortName(const std::string& name, std::string& host, uint16_t& port);

}  // namespace vantor
