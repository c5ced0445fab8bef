#include "output/standard_output.h"

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "board/exit_codes.h"

namespace vantor::cli {

namespace {
int firstError = 0;                // errno of the first failed flush of stdout
bool stdoutClosedAtStart = false;  // its writes fail because there was no standard output at all
}  // namespace

#ifdef _WIN32
// The port and the files are opened as handles of their own, never in the place of a standard
// handle; writes to a missing one fail and are reported as lost output.
void GuardStandardDescriptors() {}
#else
void GuardStandardDescriptors()
{
    bool stdoutClosed = false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        stdoutClosed = stdoutClosed || fd == STDOUT_FILENO;
        // The lowest free descriptor: this one, as those below it are open by now. Without even
        // /dev/null the run ends here, rather than write its output into whatever opens next.
        if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            ::_exit(ExitFailed);
    }
    if (!stdoutClosed)
        return;
    // A pipe nobody reads refuses every write (EPIPE; SIGPIPE is ignored by then), where /dev/null
    // would take the result and let the run end in success.
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) != STDOUT_FILENO)
        ::_exit(ExitFailed);
    ::close(ends[0]);
    ::close(ends[1]);
    stdoutClosedAtStart = true;
}
#endif

void FlushOutput(std::FILE* stream)
{
    errno = 0;
    if (std::fflush(stream) != 0 && stream == stdout && firstError == 0)
        firstError = stdoutClosedAtStart ? EBADF : errno != 0 ? errno : EIO;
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
