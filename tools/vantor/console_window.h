// Shows the library's notifications on a terminal: status texts as lines, and with verbose on the
// log texts too. Progress positions go to an optional callback.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "vantor.h"

namespace vantor::cli {

class ConsoleWindow {
public:
    explicit ConsoleWindow(bool verbose, std::FILE* out = stdout);
    ~ConsoleWindow();
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    // Registers with the library for every kind of notification.
    void Register();
    // Ends a line the library left open.
    void FinishLine();

    std::function<void(int operation, int position)> onProgress;

private:
    static void Deliver(void* user, uint32_t message, int32_t kind, const void* record);
    void Text(int endOfLine, const char* text);
    void Log(const char* text);

    VantorWindow window_{};
    bool verbose_;
    std::FILE* out_;
    std::string line_;
};

}  // namespace vantor::cli
