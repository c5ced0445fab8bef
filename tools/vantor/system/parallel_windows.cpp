// Several boards at once on Windows: there is no fork, so each board is a new run of this
// program with the same arguments and that board's port alone. Its output comes back through
// pipes, read by a thread each, and is printed as on Linux.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/exit_codes.h"
#include "output/standard_output.h"
#include "system/board_output.h"
#include "system/interrupts.h"
#include "system/parallel.h"

namespace vantor::cli {

namespace {

struct Child {
    BoardOutput output;
    HANDLE process = nullptr;
    HANDLE lines = nullptr;    // its status, progress and errors (stderr)
    HANDLE results = nullptr;  // its results and data (stdout), with --json its JSON object
};

std::mutex printing;

// Quoted as CommandLineToArgvW takes it apart again.
std::wstring Quote(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring Wide(const std::string& text)
{
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

// This program's own command line without its ports, with "--port <port>" added. --port takes
// several values (--port COM3 COM4), so every one of ports that follows it goes too.
std::wstring CommandLineFor(const std::string& port, const std::vector<std::string>& ports)
{
    std::vector<std::wstring> portNames;
    for (const std::string& each : ports)
        portNames.push_back(Wide(each));
    const auto isPort = [&](const std::wstring& argument) {
        return std::find(portNames.begin(), portNames.end(), argument) != portNames.end();
    };
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::wstring line;
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    line = Quote(std::wstring(self, length));
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        const std::wstring argument = arguments[i];
        if (argument == L"-p" || argument == L"--port") {
            while (i + 1 < count && isPort(arguments[i + 1]))
                ++i;
            continue;
        }
        if (argument.rfind(L"--port=", 0) == 0 || (argument.rfind(L"-p", 0) == 0 && argument.rfind(L"--", 0) != 0))
            continue;
        line += L" " + Quote(argument);
    }
    ::LocalFree(arguments);
    return line + L" --port " + Quote(Wide(port));
}

bool Start(Child& child, const std::vector<std::string>& ports)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE linesWrite = nullptr;
    HANDLE resultsWrite = nullptr;
    if (!::CreatePipe(&child.lines, &linesWrite, &inherit, 0))
        return false;
    if (!::CreatePipe(&child.results, &resultsWrite, &inherit, 0)) {
        ::CloseHandle(child.lines);
        ::CloseHandle(linesWrite);
        child.lines = nullptr;
        return false;
    }
    // Only the child's ends are inherited, so that each pipe ends when its own board does.
    ::SetHandleInformation(child.lines, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(child.results, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = resultsWrite;
    startup.hStdError = linesWrite;
    PROCESS_INFORMATION info{};
    std::wstring line = CommandLineFor(child.output.port, ports);
    std::fflush(nullptr);
    const BOOL started =
        ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    ::CloseHandle(linesWrite);
    ::CloseHandle(resultsWrite);
    if (!started) {
        ::CloseHandle(child.lines);
        ::CloseHandle(child.results);
        child.lines = child.results = nullptr;
        return false;
    }
    ::CloseHandle(info.hThread);
    child.process = info.hProcess;
    return true;
}

void Collect(Child& child, bool isResult, bool json)
{
    HANDLE pipe = isResult ? child.results : child.lines;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const std::lock_guard<std::mutex> lock(printing);
        TakeOutput(child.output, isResult, json, buffer, got);
    }
    ::CloseHandle(pipe);
}

}  // namespace

// The job argument runs in the boards' own processes, as this program started again for one port.
int RunOnEachPort(const std::vector<std::string>& ports, const std::string& command, bool json,
                  const std::function<int(const std::string&)>& /*job*/)
{
    std::FILE* out = json ? stderr : stdout;
    std::vector<Child> children(ports.size());
    std::vector<std::thread> readers;
    // Ctrl-C at the console reaches every process on it, but an interrupt or a termination of
    // this process alone must reach the boards too.
    TieBoardsToThisProcess();
    for (size_t i = 0; i < ports.size(); ++i) {
        children[i].output.port = ports[i];
        if (!Start(children[i], ports)) {
            std::fprintf(stderr, "vantor: cannot start a process for %s\n", ports[i].c_str());
            continue;
        }
        readers.emplace_back(Collect, std::ref(children[i]), false, json);
        readers.emplace_back(Collect, std::ref(children[i]), true, json);
    }
    for (auto& reader : readers)
        reader.join();

    std::vector<BoardOutput> boards;
    for (auto& child : children) {
        if (child.process != nullptr) {
            ::WaitForSingleObject(child.process, INFINITE);
            DWORD code = static_cast<DWORD>(ExitFailed);
            if (::GetExitCodeProcess(child.process, &code))
                child.output.exitCode = static_cast<int>(code);
            ::CloseHandle(child.process);
        }
        boards.push_back(std::move(child.output));
    }
    return FinishBoards(boards, out, json, command);
}

}  // namespace vantor::cli
