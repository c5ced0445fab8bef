// Shows the library's notifications on stderr: status texts as lines, progress as a bar (or plain
// lines when not on a terminal), and with verbose on the log texts too. Quiet shows none of them.
#pragma once

#include <cstdio>
#include <string>

#include "output/progress_bar.h"
#include "vantor.h"

namespace vantor::cli {

class ConsoleWindow {
public:
    ConsoleWindow(bool verbose, bool quiet);
    ~ConsoleWindow();
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    // Registers with the library for every kind of notification.
    void Register();
    // Ends a line the library left open.
    void FinishLine();
    // Prints a status line of our own between the library's.
    void Line(const std::string& text);
    // Takes the progress bar off the line before something else is printed.
    void ClearProgress() { progress_.Clear(); }
    // Progress of a transfer the tool runs itself; bytes is what it moves in all (for the rate),
    // floorSeconds the least time the line needs for them (for the share of the wire floor).
    void Progress(int operation, int position, uint32_t bytes, double floorSeconds);
    // While muted the library's per-call status texts and progress are dropped: a transfer made of
    // many small calls reports as one operation, with the tool's own progress.
    void MuteLibraryStatus(bool muted) { muted_ = muted; }

private:
    static void Deliver(void* user, uint32_t message, int32_t kind, const void* record);
    void Text(int endOfLine, const char* text);
    void Log(int source, const char* text);
    void Print(const std::string& text);

    VantorWindow window_{};
    bool verbose_;
    bool quiet_;
    bool muted_ = false;
    std::string line_;
    ProgressBar progress_;
};

}  // namespace vantor::cli
