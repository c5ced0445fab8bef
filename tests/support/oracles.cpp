#include "oracles.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace vantor::test {

bool MissingOraclesAllowed()
{
    const char* value = std::getenv("VANTOR_ALLOW_MISSING_ORACLES");
    return value != nullptr && std::string_view(value) == "1";
}

bool IsExecutable(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace vantor::test
