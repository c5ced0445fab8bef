// One open port for the length of a command: opens it, reports failures with the library's text
// and the matching exit code, and closes the port at the end.
#pragma once

#include <string>

#include "console_window.h"
#include "exit_codes.h"

namespace vantor::cli {

struct PortOptions {
    std::string port;
    int baud = 9600;
    bool verbose = false;
};

std::string LibraryError();

class Session {
public:
    explicit Session(const PortOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ExitSuccess when the port is open.
    int Open();
    // Reports a failed library call on stderr and gives the exit code for it.
    int Fail(const char* what);
    ConsoleWindow& Window() { return window_; }
    // Closing the port powers the target down; after "power on" or "reset" the user wants it
    // running, so the port is left for the system to close when the program ends.
    void KeepTargetPowered() { keepPowered_ = true; }

private:
    PortOptions options_;
    ConsoleWindow window_;
    bool keepPowered_ = false;
};

}  // namespace vantor::cli
