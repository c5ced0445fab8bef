#include "parallel.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "exit_codes.h"

namespace vantor::cli {

namespace {

struct Child {
    std::string port;
    pid_t pid = -1;
    int lines = -1;    // what the board's run prints for people
    int results = -1;  // its JSON result, with --json
    std::string pendingLine;
    std::string json;
    int exitCode = ExitFailed;
};

void PrintLines(Child& child, const char* data, size_t size, std::FILE* out)
{
    child.pendingLine.append(data, size);
    size_t newline;
    while ((newline = child.pendingLine.find('\n')) != std::string::npos) {
        std::fprintf(out, "[%s] %s\n", child.port.c_str(), child.pendingLine.substr(0, newline).c_str());
        child.pendingLine.erase(0, newline + 1);
    }
    std::fflush(out);
}

bool Start(Child& child, bool json, const std::function<int(const std::string&)>& job)
{
    int lines[2];
    int results[2] = {-1, -1};
    if (::pipe(lines) != 0 || (json && ::pipe(results) != 0))
        return false;
    std::fflush(nullptr);
    child.pid = ::fork();
    if (child.pid < 0)
        return false;
    if (child.pid == 0) {
        ::dup2(json ? results[1] : lines[1], STDOUT_FILENO);
        ::dup2(lines[1], STDERR_FILENO);
        ::close(lines[0]);
        ::close(lines[1]);
        if (json) {
            ::close(results[0]);
            ::close(results[1]);
        }
        const int code = job(child.port);
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(lines[1]);
    child.lines = lines[0];
    if (json) {
        ::close(results[1]);
        child.results = results[0];
    }
    return true;
}

}  // namespace

int RunOnEachPort(const std::vector<std::string>& ports, bool json, const std::function<int(const std::string&)>& job)
{
    std::FILE* out = json ? stderr : stdout;
    std::vector<Child> children(ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        children[i].port = ports[i];
        if (!Start(children[i], json, job))
            std::fprintf(stderr, "vantor: cannot start a process for %s\n", ports[i].c_str());
    }

    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::pair<Child*, bool>> owners;  // child, whether the descriptor carries JSON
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
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            auto& [child, isJson] = owners[i];
            if (n > 0) {
                if (isJson)
                    child->json.append(buffer, static_cast<size_t>(n));
                else
                    PrintLines(*child, buffer, static_cast<size_t>(n), out);
                continue;
            }
            ::close(fds[i].fd);
            (isJson ? child->results : child->lines) = -1;
        }
    }

    int result = ExitSuccess;
    for (auto& child : children) {
        if (!child.pendingLine.empty())
            PrintLines(child, "\n", 1, out);
        int status = 0;
        if (child.pid > 0 && ::waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status))
            child.exitCode = WEXITSTATUS(status);
        std::fprintf(out, "%s: %s\n", child.port.c_str(), child.exitCode == ExitSuccess ? "ok" : ExitCodeName(child.exitCode));
        if (result == ExitSuccess && child.exitCode != ExitSuccess)
            result = child.exitCode;
    }
    if (json) {
        std::string all = "{\"boards\":[";
        for (size_t i = 0; i < children.size(); ++i) {
            std::string one = children[i].json;
            while (!one.empty() && (one.back() == '\n' || one.back() == '\r'))
                one.pop_back();
            all += (i ? "," : "") + (one.empty() ? std::string("null") : one);
        }
        std::printf("%s],\"exit_code\":%d}\n", all.c_str(), result);
    }
    return result;
}

}  // namespace vantor::cli
