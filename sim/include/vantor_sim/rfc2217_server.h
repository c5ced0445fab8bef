// Serves a device (the adapter, or a target wired directly) as a network serial port: Telnet with
// the COM Port Control Option (RFC 2217) on a TCP port, as a serial device server in front of it
// would. Unlike a pseudo-terminal this carries the modem lines and the line settings: the host's
// RTS and DTR reach the device (the adapter routes by RTS, as the hardware does; a direct wiring
// drives the target's reset and TEST pins with them), its CTS goes back as a modem-state
// notification, and the baud rate, data size, parity and stop size the host sets time its bytes.
// The line requests are kept too, so that tests can see what the host did.
//
// One host at a time, as on a serial port: a second connection is closed at once. With an idle
// limit, a host that sends nothing at all (no data, no Telnet negotiation) for that long is dropped,
// so that a client that connected and went quiet does not lock every other host out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vantor_sim/adapter.h"  // the device served most often, for the servers' users
#include "vantor_sim/serial_device.h"

namespace vantor::sim {

class Rfc2217Server {
public:
    // The device must outlive the server. It keeps the lineRequestCapacity most recent line
    // requests (LineRequests), so that a server left running does not grow with every job.
    explicit Rfc2217Server(SerialDevice& device, std::size_t lineRequestCapacity = 1024);
    ~Rfc2217Server();  // stops
    Rfc2217Server(const Rfc2217Server&) = delete;
    Rfc2217Server& operator=(const Rfc2217Server&) = delete;

    // A host from which no byte has come for this long is dropped; zero (the default) never drops.
    // Counted from its last byte (or its connection), whatever the device does meanwhile. Set
    // before Start.
    void SetIdleTimeout(Duration timeout) { idleTimeout_ = timeout; }
    // Receives one line (without a newline) for each host refused or dropped, from the server's
    // thread; the server says nothing without it. Set before Start.
    void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    // Listens on address:port (port 0: any free one) and starts serving. Returns false with
    // ErrorText() set when it cannot.
    bool Start(uint16_t port = 0, const std::string& address = "127.0.0.1");
    // Stops the thread and closes the connection and the listening socket. Safe to call twice.
    void Stop();
    // Ends the current host's connection, as a server losing its network would.
    void DropConnection();

    bool Running() const { return thread_.joinable(); }
    uint16_t Port() const { return port_; }
    // The port name a host opens: "rfc2217://address:port".
    std::string PortName() const;
    const std::string& ErrorText() const { return errorText_; }

    // What the host asked of the line, in order: "DTR high", "DTR low", "RTS high", "RTS low",
    // "baud 9600", "data 8", "parity even", "stop 1", "purge receive", ... The most recent ones since
    // the last ClearLineRequests, as many as the capacity. Thread-safe.
    std::vector<std::string> LineRequests() const;
    void ClearLineRequests();
    bool Dtr() const;
    // Number of hosts that connected so far.
    int Connections() const;

private:
    class Session;

    bool Fail(const std::string& what, int error);
    void Serve();
    void Accept(std::unique_ptr<Session>& session);
    void Log(const std::string& line) const;
    void Note(std::string request);

    SerialDevice& device_;
    const std::size_t lineRequestCapacity_;
    int listener_ = -1;
    int wake_ = -1;  // eventfd that interrupts the thread's poll for Stop and DropConnection
    uint16_t port_ = 0;
    std::string address_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> dropping_{false};
    std::thread thread_;
    std::string errorText_;
    Duration idleTimeout_{};
    std::function<void(const std::string&)> log_;

    mutable std::mutex mutex_;
    std::deque<std::string> requests_;
    bool dtr_ = false;
    int connections_ = 0;
};

}  // namespace vantor::sim
