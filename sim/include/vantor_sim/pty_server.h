// Serves an Adapter on a pseudo-terminal: the host opens the slave side like any serial device,
// a background thread feeds what it writes to the adapter and writes the adapter's answers back
// when they are due.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "vantor_sim/adapter.h"

namespace vantor::sim {

class PtyServer {
public:
    // The adapter must outlive the server.
    explicit PtyServer(Adapter& adapter);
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

    Adapter& adapter_;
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
