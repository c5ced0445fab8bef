#include "command_guard.h"

#include <QTimer>

namespace vantor::frame {

CommandGuard::Scope::Scope(CommandGuard& guard) : guard_(guard)
{
    ++guard_.depth_;
}

CommandGuard::Scope::~Scope()
{
    if (--guard_.depth_ == 0 && !guard_.pending_.empty())
        guard_.RunPendingLater();
}

void CommandGuard::WhenIdle(const QString& key, std::function<void()> action)
{
    if (!Busy()) {
        action();
        return;
    }
    pending_[key] = std::move(action);
}

void CommandGuard::RunPendingLater()
{
    // Not from the scope's end itself: the command that held the scope still has its own closing
    // steps (enabling the controls, showing the fields) to run first.
    QTimer::singleShot(0, this, [this] { RunPending(); });
}

void CommandGuard::RunPending()
{
    while (!Busy() && !pending_.empty()) {
        auto first = pending_.begin();
        auto action = std::move(first->second);
        pending_.erase(first);
        action();
    }
}

}  // namespace vantor::frame
