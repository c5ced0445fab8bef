// Where the port, baud rate and patch file come from: the command line, else the environment
// (VANTOR_PORT, VANTOR_BAUD, VANTOR_PATCH), else the per-user file ~/.config/vantor/config with
// lines "port = ...", "baud = ...", "patch = ...".
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vantor::cli {

// The per-user configuration file's path ($XDG_CONFIG_HOME/vantor/config or ~/.config/...; on Windows
// %APPDATA%\vantor\config).
std::string ConfigFilePath();

// Reads "key = value" lines; blank lines and lines starting with '#' are skipped.
std::map<std::string, std::string> ReadConfigFile(const std::string& path);

// The first of: the option's value (if given, even empty), the environment variable, the config
// entry (both only when not empty).
std::optional<std::string> ResolveSetting(const std::optional<std::string>& option, const char* environmentName,
                                          const std::map<std::string, std::string>& config, const std::string& key);

}  // namespace vantor::cli
