// Shows the library's notifications: status texts as lines, progress as a bar (or plain lines
// when not on a terminal), and with verbose on the log texts too.
#pragma once

#include <cstdio>
#include <string>

#include "progress_bar.h"
#include "vantor.h"

namespace vantor::cli {

class ConsoleWindow {
public:
    // Status lines and progress go to out; log texts to stderr.
    ConsoleWindow(bool verbose, std::FILE* out);
    ~ConsoleWindow();
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    // Registers with the library for every kind of notification.
    void Register();
    // Ends a line the library left open.
    void FinishLine();
    // Prints a line of our own between the library's.
    void Line(const std::string& text);
    // What the last image file the library loaded held, from its "Read ... bytes" note.
    uint32_t ImageBytes() const { return imageBytes_; }

private:
    static void Deliver(void* user, uint32_t message, int32_t kind, const void* record);
    void Text(int endOfLine, const char* text);
    void Log(int source, const char* text);
    void Print(const std::string& text);

    VantorWindow window_{};
    bool verbose_;
    std::FILE* out_;
    std::string line_;
    ProgressBar progress_;
    uint32_t imageBytes_ = 0;
};

}  // namespace vantor::cli
