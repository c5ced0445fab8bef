#include "serial/port_names.h"

#include <cctype>

namespace vantor {

namespace {

constexpr const char* NetworkPrefix = "rfc2217://";

bool ParseComNumber(const std::string& name, unsigned& number)
{
    if (name.size() < 4 || name.size() > 6)
        return false;
    for (size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return false;
    number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
        number = number * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return number >= 1;
}

}  // namespace

#ifdef _WIN32
std::string DevicePathForPortName(const std::string& name)
{
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos)
        return name;
    // Only COM1 to COM9 are names in every folder; the others exist in the device namespace alone.
    unsigned number = 0;
    if (ParseComNumber(name, number) && number <= 9)
        return name;
    return "\\\\.\\" + name;
}
#else
std::string DevicePathForPortName(const std::string& name)
{
    // An empty name names no device; under /dev it would be the folder itself.
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    unsigned number = 0;
    if (ParseComNumber(name, number))
        return "/dev/ttyS" + std::to_string(number - 1);
    return "/dev/" + name;
}
#endif

bool IsNetworkPortName(const std::string& name)
{
    return name.rfind(NetworkPrefix, 0) == 0;
}

bool ParseNetworkPortName(const std::string& name, std::string& host, uint16_t& port)
{
    if (!IsNetworkPortName(name))
        return false;
    std::string rest = name.substr(std::char_traits<char>::length(NetworkPrefix));
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    size_t colon = 0;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return false;
        host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = rest.find(':');
        // An IPv6 address needs its brackets, or its last group could not be told from the port.
        if (colon == std::string::npos || rest.find(':', colon + 1) != std::string::npos)
            return false;
        host = rest.substr(0, colon);
    }
    const std::string digits = rest.substr(colon + 1);
    if (host.empty() || digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long number = std::stoul(digits);
    if (number == 0 || number > 65535)
        return false;
    port = static_cast<uint16_t>(number);
    return true;
}

}  // namespace vantor
