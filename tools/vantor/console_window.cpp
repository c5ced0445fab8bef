#include "console_window.h"

namespace vantor::cli {

namespace {
constexpr uint32_t NotificationMessage = 1124;
}

ConsoleWindow::ConsoleWindow(bool verbose, std::FILE* out) : verbose_(verbose), out_(out)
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
    case NotifyLog:
        self->Log(static_cast<const NotifyLogRecord*>(record)->text);
        break;
    case NotifyProgress: {
        const auto* r = static_cast<const NotifyProgressRecord*>(record);
        if (self->onProgress)
            self->onProgress(r->operation, r->position);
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
    if (!line_.empty()) {
        std::fprintf(out_, "%s\n", line_.c_str());
        std::fflush(out_);
    }
    line_.clear();
}

void ConsoleWindow::Log(const char* text)
{
    if (!verbose_)
        return;
    // One "." per serial write would only clutter the log.
    if (text[0] == '.' && text[1] == '\0')
        return;
    FinishLine();
    std::string clean = text;
    while (!clean.empty() && (clean.front() == '\n' || clean.front() == ';' || clean.front() == ' '))
        clean.erase(clean.begin());
    while (!clean.empty() && clean.back() == '\n')
        clean.pop_back();
    if (!clean.empty())
        std::fprintf(stderr, "log: %s\n", clean.c_str());
}

}  // namespace vantor::cli
