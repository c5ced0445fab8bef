// Keeps the dialog and the port alive under a running library call. The library lets the event
// loop run while it waits, so a close request or a port change can arrive in the middle of a
// call; such requests are remembered and carried out once no call runs any more.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace vantor::frame {

class CommandGuard : public QObject {
    Q_OBJECT
public:
    // Marks one library call (or a sequence of them) as running for its lifetime.
    class Scope {
    public:
        explicit Scope(CommandGuard& guard);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CommandGuard& guard_;
    };

    bool Busy() const { return depth_ > 0; }

    // Runs action now when no call runs; otherwise remembers it under key (a newer request with
    // the same key replaces an older one) and runs it from the event loop after the call returns.
    void WhenIdle(const QString& key, std::function<void()> action);
    bool Pending(const QString& key) const { return pending_.count(key) != 0; }

private:
    void RunPendingLater();
    void RunPending();

    int depth_ = 0;
    std::map<QString, std::function<void()>> pending_;
};

}  // namespace vantor::frame
