// Keeps the dialog and the port alive under a running library call. The library lets the event
// loop run while it waits, so a close request or a port change can arrive in the middle of a
// call; such requests are remembered and carried out, in the order they arrived, once no call
// runs any more. Once the window has shut down nothing remembered runs.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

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

    // Runs action now when no call runs; otherwise remembers it under key and runs it from the
    // event loop after the call returns. A newer request with the same key replaces the older one
    // and takes its place in the order of arrival.
    void WhenIdle(const QString& key, std::function<void()> action);
    bool Pending(const QString& key) const;

    // The window has shut down: what is remembered is dropped, and later requests are ignored.
    void ShutDown();
    bool IsShutDown() const { return shutDown_; }

private:
    void RunPendingLater();
    void RunPending();

    int depth_ = 0;
    bool shutDown_ = false;
    std::vector<std::pair<QString, std::function<void()>>> pending_;
};

}  // namespace vantor::frame
