// A serial device server that behaves as a test tells it to: answers the COM port option or
// refuses it or stays silent, answers commands or leaves some unanswered, reports other settings
// than asked, greets with a banner, sends a line-state error, hangs up after a number of data
// bytes, negotiates without end. Meanwhile the test plays the serial device behind it: sends data
// and modem-line changes, hangs up, and reads what came and where DTR and RTS stand. One host at
// a time, as on a serial port: a second connection is closed at once. On loopback.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantor::test {

// Option negotiation that never settles anything, sent without end: before the server has taken
// the COM port option (so it never does), or right after taking it (so no command is answered).
enum class Flood { None, BeforeOption, AfterOption };

struct ServerBehaviour {
    bool silent = false;                 // reads but never sends anything
    bool hangUpAtOnce = false;           // closes right after accepting (and the banner)
    bool refuseOption = false;           // DONT COM-PORT-OPTION
    bool answerCommands = true;          // answers COM-PORT-OPTION commands at all
    bool answerLines = true;             // answers SET-CONTROL for DTR and RTS
    int parity = -1;                     // reported instead of the parity asked for, when not -1
    int64_t baudRate = -1;               // reported instead of the rate asked for, when not -1
    std::vector<uint8_t> banner = {};    // sent before anything else
    uint8_t lineStateAfterSettings = 0;  // a NOTIFY-LINESTATE sent after the stop-size setting
    int hangUpAfterData = -1;            // closes once this many data bytes have come, when not -1
    Flood flood = Flood::None;
    bool trickle = false;  // the flood comes a byte at a time, a millisecond apart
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
    // Waits until at least count data bytes have come in all, at most timeout; true when they have.
    bool WaitForData(size_t count, std::chrono::milliseconds timeout) const;

    // The device's side, for the host that is connected (or the next one): data towards the
    // host, a NOTIFY-MODEMSTATE with these lines (CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80), and the
    // end of the connection, as a device server losing its device or network would.
    void Send(const std::vector<uint8_t>& data);
    void NotifyModemState(uint8_t lines);
    void HangUp();

    // Where the host last set DTR and RTS; nothing until it did.
    std::optional<bool> Dtr() const;
    std::optional<bool> Rts() const;
    // Connections accepted, refused ones included.
    int Connections() const;

private:
    void Serve();
    void Handle(int fd);
    // Sends what the test queued; false once the test hung up.
    bool SendQueued(int fd);
    // A second host while one is served: closed at once, unless the first one is leaving.
    void RefuseNewcomer(int fd);
    void FloodNegotiation(int fd);
    void Wake();

    ServerBehaviour behaviour_;
    int listener_ = -1;
    // The test queued something or wants the server to stop: an eventfd on Linux, a loopback
    // datagram socket on Windows.
    int wake_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable dataArrived_;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> outgoing_;  // to the host, encoded
    bool hangUp_ = false;
    std::optional<bool> dtr_;
    std::optional<bool> rts_;
    int connections_ = 0;
};

// A loopback port with nobody listening: bound and closed again, so it is free for a moment.
uint16_t UnusedLoopbackPort();

}  // namespace vantor::test
