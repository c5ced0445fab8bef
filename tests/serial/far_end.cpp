#include "serial/far_end.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <stdexcept>

#ifndef _WIN32
#include "serial/pty_pair.h"
#endif
#include "network/scripted_server.h"

namespace vantor::test {

namespace {

#ifdef _WIN32
// The bound on every wait for the helper: far beyond what loopback needs.
constexpr int BoundMs = 10000;

class WinePtyFarEnd final : public FarEnd {
public:
    explicit WinePtyFarEnd(const std::string& bridgePath)
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        const bool started = StartBridge(bridgePath, ntohs(address.sin_port));
        WSAPOLLFD waiting{listener, POLLIN, 0};
        if (started && ::WSAPoll(&waiting, 1, BoundMs) > 0)
            connection_ = ::accept(listener, nullptr, nullptr);
        ::closesocket(listener);
        // The helper's first line: the terminal's path.
        std::string path;
        char c = 0;
        while (connection_ != INVALID_SOCKET && Wait(POLLIN) && ::recv(connection_, &c, 1, 0) == 1 && c != '\n')
            path.push_back(c);
        if (path.rfind("/dev/", 0) != 0)
            throw std::runtime_error("the pty bridge " + bridgePath + " did not report a pseudo-terminal");
        // Wine's drive Z: is the root folder.
        portName_ = "Z:" + path;
        for (char& at : portName_)
            if (at == '/')
                at = '\\';
    }
    ~WinePtyFarEnd() override
    {
        if (connection_ != INVALID_SOCKET)
            ::closesocket(connection_);
    }
    WinePtyFarEnd(const WinePtyFarEnd&) = delete;
    WinePtyFarEnd& operator=(const WinePtyFarEnd&) = delete;

    std::string PortName() const override { return portName_; }
    void Send(const std::vector<uint8_t>& bytes) override
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = ::send(connection_, reinterpret_cast<const char*>(bytes.data() + sent),
                                 static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
    std::vector<uint8_t> Receive(size_t count) override
    {
        std::vector<uint8_t> out;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(BoundMs);
        while (out.size() < count && std::chrono::steady_clock::now() < bound && Wait(POLLIN)) {
            char buffer[256];
            const int n = ::recv(connection_, buffer, static_cast<int>(std::min(sizeof buffer, count - out.size())), 0);
            if (n <= 0)
                break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    // Shuts the sending side: the helper closes the master and then the connection, whose end
    // says that the line has hung up.
    void HangUp() override
    {
        if (connection_ == INVALID_SOCKET)
            return;
        ::shutdown(connection_, SD_SEND);
        char buffer[256];
        while (Wait(POLLIN) && ::recv(connection_, buffer, sizeof buffer, 0) > 0) {
        }
        ::closesocket(connection_);
        connection_ = INVALID_SOCKET;
    }

private:
    static bool StartBridge(const std::string& bridgePath, uint16_t port)
    {
        // Wine starts a Linux program from its path on drive Z:.
        std::string program = "Z:" + bridgePath;
        for (char& at : program)
            if (at == '/')
                at = '\\';
        std::string commandLine = "pty_bridge " + std::to_string(port);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process) == FALSE)
            return false;
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return true;
    }

    bool Wait(short events) const
    {
        WSAPOLLFD watched{connection_, events, 0};
        return ::WSAPoll(&watched, 1, BoundMs) > 0;
    }

    SOCKET connection_ = INVALID_SOCKET;
    std::string portName_;
};
#else
class PtyFarEnd final : public FarEnd {
public:
    std::string PortName() const override { return pty_.Path(); }
    void Send(const std::vector<uint8_t>& bytes) override { pty_.Send(bytes); }
    std::vector<uint8_t> Receive(size_t count) override { return pty_.ReceiveCount(count); }
    void HangUp() override { pty_.CloseMaster(); }

private:
    PtyPair pty_;
};
#endif

class Rfc2217FarEnd final : public FarEnd {
public:
    Rfc2217FarEnd() : server_(ServerBehaviour{}) {}

    std::string PortName() const override { return server_.PortName(); }
    void Send(const std::vector<uint8_t>& bytes) override { server_.Send(bytes); }
    std::vector<uint8_t> Receive(size_t count) override
    {
        server_.WaitForData(taken_ + count, std::chrono::seconds(10));
        const std::vector<uint8_t> all = server_.Data();
        std::vector<uint8_t> fresh(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
        taken_ = all.size();
        return fresh;
    }
    void HangUp() override { server_.HangUp(); }
    std::optional<bool> Dtr() const override { return server_.Dtr(); }
    std::optional<bool> Rts() const override { return server_.Rts(); }
    void SetModemInputs(uint8_t lines) override { server_.NotifyModemState(lines); }

private:
    ScriptedServer server_;
    size_t taken_ = 0;
};

}  // namespace

#ifdef _WIN32
std::unique_ptr<FarEnd> MakeWinePtyFarEnd(const std::string& bridgePath)
{
    return std::make_unique<WinePtyFarEnd>(bridgePath);
}
#else
std::unique_ptr<FarEnd> MakePtyFarEnd()
{
    return std::make_unique<PtyFarEnd>();
}
#endif

std::unique_ptr<FarEnd> MakeRfc2217FarEnd()
{
    return std::make_unique<Rfc2217FarEnd>();
}

}  // namespace vantor::test
