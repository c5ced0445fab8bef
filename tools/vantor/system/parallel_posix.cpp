#include "system/parallel.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>
#include <string>

#include "board/exit_codes.h"
#include "output/standard_output.h"
#include "system/board_output.h"
#include "system/interrupts.h"

namespace vantor::cli {

namespace {

struct Child {
    BoardOutput output;
    pid_t pid = -1;
    int lines = -1;    // its status, progress and errors (stderr)
    int results = -1;  // its results and data (stdout), with --json its JSON object
};

void CloseAll(std::initializer_list<int> fds)
{
    for (const int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

// Starts the board's process. It inherits the parent's ends of the pipes of the boards started
// before it; it closes them, so that each pipe has one reader and ends when its own board does.
bool Start(Child& child, const std::vector<Child>& started, const std::function<int(const std::string&)>& job)
{
    int lines[2];
    int results[2];
    if (::pipe(lines) != 0)
        return false;
    if (::pipe(results) != 0) {
        ::close(lines[0]);
        ::close(lines[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    child.pid = ::fork();
    if (child.pid < 0) {
        CloseAll({lines[0], lines[1], results[0], results[1]});
        return false;
    }
    if (child.pid == 0) {
        StopWhenParentEnds(parent);
        ::dup2(results[1], STDOUT_FILENO);
        ::dup2(lines[1], STDERR_FILENO);
        CloseAll({lines[0], lines[1], results[0], results[1]});
        for (const Child& other : started)
            if (&other != &child)
                CloseAll({other.lines, other.results});
        const int code = CheckStandardOutput(job(child.output.port));
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(lines[1]);
    ::close(results[1]);
    child.lines = lines[0];
    child.results = results[0];
    return true;
}

// A signal to this process reaches the boards' processes too: from a terminal the whole group
// gets Ctrl-C or the hang-up, but a SIGTERM, or the SIGHUP of a shell that is logged out of, is
// sent to this process alone.
void PassOnInterrupt(const std::vector<Child>& children, bool& forwarded)
{
    const int signal = InterruptSignal();
    if (signal == 0 || forwarded)
        return;
    forwarded = true;
    for (const Child& child : children)
        if (child.pid > 0)
            ::kill(child.pid, signal);
}

}  // namespace

int RunOnEachPort(const std::vector<std::string>& ports, const std::string& command, bool json,
                  const std::function<int(const std::string&)>& job)
{
    std::FILE* out = json ? stderr : stdout;
    std::vector<Child> children(ports.size());
    bool forwarded = false;
    for (size_t i = 0; i < ports.size(); ++i) {
        children[i].output.port = ports[i];
        if (!Start(children[i], children, job))
            std::fprintf(stderr, "vantor: cannot start a process for %s\n", ports[i].c_str());
    }

    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::pair<Child*, bool>> owners;  // child, whether the descriptor carries its stdout
        for (auto& child : children) {
            if (child.lines >= 0) {
                fds.push_back({child.lines, POLLIN, 0});
                owners.emplace_back(&child, false);
            }
            if (child.results >= 0) {
                fds.push_back({child.results, POLLIN, 0});
                owners.emplace_back(&child, true);
            }
        }
        if (fds.empty())
            break;
        PassOnInterrupt(children, forwarded);
        // A short timeout: a signal that lands between the look above and the poll is still passed on.
        if (::poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            auto& [child, isResult] = owners[i];
            if (n > 0) {
                TakeOutput(child->output, isResult, json, buffer, static_cast<size_t>(n));
                continue;
            }
            ::close(fds[i].fd);
            (isResult ? child->results : child->lines) = -1;
        }
    }

    std::vector<BoardOutput> boards;
    for (auto& child : children) {
        int status = 0;
        if (child.pid > 0 && ::waitpid(child.pid, &status, 0) == child.pid)
            child.output.exitCode = WIFEXITED(status)     ? WEXITSTATUS(status)
                                    : WIFSIGNALED(status) ? ExitInterruptedBase + WTERMSIG(status)
                                                          : ExitFailed;
        boards.push_back(std::move(child.output));
    }
    return FinishBoards(boards, out, json, command);
}

}  // namespace vantor::cli
