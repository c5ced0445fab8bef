#include "console_window.h"

#include <unistd.h>

#include <cstdlib>

namespace vantor::cli {

namespace {
constexpr uint32_t NotificationMessage = 1124;
}

ConsoleWindow::ConsoleWindow(bool verbose, std::FILE* out)
    : verbose_(verbose), out_(out), progress_(out, ::isatty(::fileno(out)) != 0)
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
        self->progress_.Update(r->operation, r->position);
        break;
    }
    default:
        break;
    }
}

// The library opens each report with blank lines and lets a line run on across texts; a terminal
// reads better with one line per report and no blank lines.
void ConsoleWindow::Text(int endOfLine, const char* text)
{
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
    progress_.Clear();
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
}

void ConsoleWindow::Log(int source, const char* text)
{
    // The loader's note says how many bytes the image holds: the progress rate needs it.
    unsigned long bytes = 0;
    if (source == NotifyLogUnspecified && std::sscanf(text, "\nRead %lX bytes", &bytes) == 1) {
        imageBytes_ = static_cast<uint32_t>(bytes);
        progress_.SetTotalBytes(imageBytes_);
    }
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
    std::fprintf(stderr, "log: %s\n", clean.c_str());
}

}  // namespace vantor::cli
