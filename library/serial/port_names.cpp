#include "port_names.h"

#include <cctype>

namespace vantor {

namespace {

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

std::string DevicePathForPortName(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    unsigned number = 0;
    if (ParseComNumber(name, number))
        return "/dev/ttyS" + std::to_string(number - 1);
    return "/dev/" + name;
}

bool IsNetworkPortName(const std::string& name)
{
    return name.rfind("rfc2217://", 0) == 0;
}

}  // namespace vantor
