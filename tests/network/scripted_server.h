// A serial device server that behaves as a test tells it to: answers the COM port option or
// refuses it or stays silent, answers commands or leaves some unanswered, reports other settings
// than asked, greets with a banner, sends a line-state error, hangs up after a number of data
// bytes, negotiates without end. One connection, on loopback.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantor::test {

// Option negotiation that never settles anything, sent without end: before the server has taken
// the COM port option (so it never does), or right after taking it (so no command is answered).
enum class Flood { None, BeforeOption, AfterOption };

struct ServerBehaviour {
    bool silent = false;          // reads but never sends anything
    bool hangUpAtOnce = false;    // closes right after accepting
    bool refuseOption = false;    // DONT COM-PORT-OPTION
    bool answerCommands = true;   // answers COM-PORT-OPTION commands at all
    bool answerLines = true;      // answers SET-CONTROL for DTR and RTS
    int parity = -1;              // reported instead of the parity asked for, when not -1
    std::vector<uint8_t> banner = {};  // sent before anything else
    uint8_t lineStateAfterSettings = 0;  // a NOTIFY-LINESTATE sent after the stop-size setting
    int hangUpAfterData = -1;     // closes once this many data bytes have come, when not -1
    Flood flood = Flood::None;
    bool trickle = false;         // the flood comes a byte at a time, a millisecond apart
};

class ScriptedServer {
public:
    explicit ScriptedServer(ServerBehaviour behaviour);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string PortName() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    // Serial data the server received, unescaped.
    std::vector<uint8_t> Data() const;

private:
    void Serve();
    void Handle(int fd);
    void FloodNegotiation(int fd);

    ServerBehaviour behaviour_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<uint8_t> data_;
};

// A loopback port with nobody listening: bound and closed again, so it is free for a moment.
uint16_t UnusedLoopbackPort();

}  // namespace vantor::test
