#include "support/oracles.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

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
#ifdef _WIN32
    // No execute permission there: a file that exists may be run.
    return !path.empty() && ::_access(path.c_str(), 0) == 0;
#else
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
#endif
}

}  // namespace vantor::test
