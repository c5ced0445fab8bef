#include "output/console_window.h"

#include <unistd.h>

#include "output/terminal_text.h"

namespace vantor::cli {

namespace {
constexpr uint32_t NotificationMessage = 1124;
}

ConsoleWindow::ConsoleWindow(bool verbose, bool quiet)
    : verbose_(verbose), quiet_(quiet), progress_(stderr, ::isatty(STDERR_FILENO) != 0)
{
    window_.deliver = &ConsoleWindow::Deliver;
    window_.user = this;
}

ConsoleWindow::~ConsoleWindow()
{
    RegisterHWND_VANTOR(nullptr, NotificationMessage, 0);
    FinishLine();
}

void ConsoleWindow::Register()
{
    RegisterHWND_VANTOR(&window_, NotificationMessage, -1);
}

void ConsoleWindow::Deliver(void* user, uint32_t /*message*/, int32_t kind, const void* record)
{
    auto* self = static_cast<ConsoleWindow*>(user);
    switch (kind) {
    case NotifyText: {
        const auto* r = static_cast<const NotifyTextRecord*>(record);
        self->Text(r->endOfLine, r->text);
        break;
    }
    case NotifyLog: {
        const auto* r = static_cast<const NotifyLogRecord*>(record);
        self->Log(r->source, r->text);
        break;
    }
    case NotifyProgress: {
        const auto* r = static_cast<const NotifyProgressRecord*>(record);
        if (!self->quiet_ && !self->muted_)
            self->progress_.Update(r->operation, r->position);
        break;
    }
    default: break;
    }
}

void ConsoleWindow::Progress(int operation, int position, uint32_t bytes, double floorSeconds)
{
    if (quiet_)
        return;
    progress_.SetTotals(bytes, floorSeconds);
    progress_.Update(operation, position);
}

// The library opens each report with blank lines and lets a line run on across texts; a terminal
// reads better with one line per report and no blank lines.
void ConsoleWindow::Text(int endOfLine, const char* text)
{
    if (muted_)
        return;
    line_ += text;
    if (endOfLine != 0)
        FinishLine();
}

void ConsoleWindow::FinishLine()
{
    if (!line_.empty())
        Print(line_);
    line_.clear();
}

void ConsoleWindow::Line(const std::string& text)
{
    FinishLine();
    Print(text);
}

void ConsoleWindow::Print(const std::string& text)
{
    if (quiet_)
        return;
    progress_.Clear();
    std::fprintf(stderr, "%s\n", EscapeKeepingLines(text).c_str());
    std::fflush(stderr);
}

void ConsoleWindow::Log(int /*source*/, const char* text)
{
    // One "." per serial write would only clutter the log.
    if (!verbose_ || (text[0] == '.' && text[1] == '\0'))
        return;
    std::string clean = text;
    while (!clean.empty() && (clean.front() == '\n' || clean.front() == ';' || clean.front() == ' '))
        clean.erase(clean.begin());
    while (!clean.empty() && clean.back() == '\n')
        clean.pop_back();
    if (clean.empty())
        return;
    progress_.Clear();
    std::fprintf(stderr, "log: %s\n", EscapeKeepingLines(clean).c_str());
}

}  // namespace vantor::cli
