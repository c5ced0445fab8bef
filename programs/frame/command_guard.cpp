#include "frame/command_guard.h"

#include <QTimer>

#include <algorithm>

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
    if (shutDown_)
        return;
    if (!Busy()) {
        action();
        return;
    }
    std::erase_if(pending_, [&key](const auto& request) { return request.first == key; });
    pending_.emplace_back(key, std::move(action));
}

bool CommandGuard::Pending(const QString& key) const
{
    return std::any_of(pending_.begin(), pending_.end(), [&key](const auto& request) { return request.first == key; });
}

void CommandGuard::ShutDown()
{
    shutDown_ = true;
    pending_.clear();
}

void CommandGuard::RunPendingLater()
{
    // Not from the scope's end itself: the command that held the scope still has its own closing
    // steps (enabling the controls, showing the fields) to run first.
    QTimer::singleShot(0, this, [this] { RunPending(); });
}

void CommandGuard::RunPending()
{
    while (!Busy() && !shutDown_ && !pending_.empty()) {
        auto action = std::move(pending_.front().second);
        pending_.erase(pending_.begin());
        action();
    }
}

}  // namespace vantor::frame
