// Serves a device (the adapter, or a target wired directly) on a pseudo-terminal: the host opens the
// slave side like any serial device, a background thread feeds what it writes to the device and
// writes the device's answers back when they are due. The rate and stop bits the host sets on the
// slave reach the device; a pseudo-terminal keeps no parity or character size (Linux forces 8 bits
// without parity), so those stay the device's (the loader's 8E1 unless it was made otherwise).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "vantor_sim/adapter.h"  // the device served most often, for the servers' users
#include "vantor_sim/serial_device.h"

namespace vantor::sim {

class PtyServer {
public:
    // The device must outlive the server.
    explicit PtyServer(SerialDevice& device);
    ~PtyServer();  // stops
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens a new pseudo-terminal, makes linkPath (unless empty) a symbolic link to its slave and
    // starts serving. Returns false with ErrorText() set when something could not be done.
    bool Start(const std::string& linkPath = {});
    // Stops the thread, closes the pseudo-terminal and removes the link. Safe to call twice.
    void Stop();

    bool Running() const { return thread_.joinable(); }
    // The slave's path ("/dev/pts/N"), empty when not started.
    const std::string& DevicePath() const { return devicePath_; }
    const std::string& LinkPath() const { return linkPath_; }
    const std::string& ErrorText() const { return errorText_; }

private:
    bool Fail(const std::string& what, int error);
    bool OpenTerminal();
    bool MakeLink(const std::string& linkPath);
    void CloseTerminal();
    void Serve();
    // Hands the device the slave's rate and stop bits when the host changed them.
    void PassLine();

    SerialDevice& device_;
    uint32_t baud_ = 0;  // the slave's settings as last seen
    bool twoStopBits_ = false;
    int master_ = -1;
    int slave_ = -1;  // held so that the host's closing and reopening never hangs up the master
    int wake_ = -1;   // eventfd that interrupts the thread's poll for Stop
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::string devicePath_;
    std::string linkPath_;
    std::string errorText_;
};

}  // namespace vantor::sim
