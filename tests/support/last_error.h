// The library's last-error text, as a program fetches it after a failed call.
#pragma once

#include <string>

#include "vantor.h"

namespace vantor::test {

inline std::string LastError()
{
    char buffer[1024];
    GetLastError_VANTOR(buffer, sizeof buffer);
    return buffer;
}

}  // namespace vantor::test
