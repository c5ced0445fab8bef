#include "command_line/settings.h"

#include <cstdlib>
#include <fstream>

namespace vantor::cli {

namespace {
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}
}  // namespace

std::string ConfigFilePath()
{
#ifdef _WIN32
    // The roaming application data folder, where Windows programs keep a user's settings.
    if (const char* appData = std::getenv("APPDATA"); appData != nullptr && appData[0] != '\0')
        return std::string(appData) + "\\vantor\\config";
    return {};
#endif
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/vantor/config";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config/vantor/config";
    return {};
}

std::map<std::string, std::string> ReadConfigFile(const std::string& path)
{
    std::map<std::string, std::string> entries;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const auto equals = trimmed.find('=');
        if (equals == std::string::npos)
            continue;
        entries[Trim(trimmed.substr(0, equals))] = Trim(trimmed.substr(equals + 1));
    }
    return entries;
}

std::optional<std::string> ResolveSetting(const std::optional<std::string>& option, const char* environmentName,
                                          const std::map<std::string, std::string>& config, const std::string& key)
{
    // Given on the command line, even empty, an option stands: the caller refuses an empty value
    // or takes it for "none", rather than a value from elsewhere the user did not ask for.
    if (option.has_value())
        return option;
    if (const char* value = std::getenv(environmentName); value != nullptr && value[0] != '\0')
        return std::string(value);
    if (const auto it = config.find(key); it != config.end() && !it->second.empty())
        return it->second;
    return std::nullopt;
}

}  // namespace vantor::cli
