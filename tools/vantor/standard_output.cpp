#include "standard_output.h"

#include <cerrno>
#include <cstring>

#include "exit_codes.h"

namespace vantor::cli {

namespace {
int firstError = 0;  // errno of the first failed flush of stdout
}

void FlushOutput(std::FILE* stream)
{
    errno = 0;
    if (std::fflush(stream) != 0 && stream == stdout && firstError == 0)
        firstError = errno != 0 ? errno : EIO;
}

int CheckStandardOutput(int exitCode)
{
    FlushOutput(stdout);
    if (firstError == 0 && !std::ferror(stdout))
        return exitCode;
    std::fprintf(stderr, "vantor: cannot write to standard output: %s\n",
                 std::strerror(firstError != 0 ? firstError : EIO));
    return exitCode == ExitSuccess ? ExitNotRecorded : exitCode;
}

}  // namespace vantor::cli
