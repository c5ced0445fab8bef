// The bootloader port as every dialog program holds it: opened with the patch file and the
// adapter's line, changed on the user's choice, closed at the end, and opened again when the
// device behind it went away (a USB adapter pulled and put back) so that the user need not
// choose another port and then this one to get it back. The programs differ only in how they
// report, which the reports say.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include <sys/types.h>

#include "frame/connection_dialog.h"

namespace vantor::frame {

class CommandGuard;
class LibraryBinding;

class PortSession {
public:
    struct Reports {
        // A failed call's text: in the program's box, then in its log.
        std::function<void(const std::string& text)> failure;
        // A failed port or patch-file open; the failure report when not set.
        std::function<void(const std::string& text)> openFailure;
        // A text for the log, with or without a line end (a program without a log ignores it).
        std::function<void(const std::string& text, int endOfLine)> log;
        std::function<void()> flushLog;
        // The adapter line, each time it is formed.
        std::function<void(const QString& line)> adapterLine;
    };

    PortSession(LibraryBinding& binding, CommandGuard& guard, Reports reports);

    // The wiring and loader family every later Open hands to the library first.
    void SetConnection(const Connection& connection) { connection_ = connection; }
    // Registers the window, hands the library the connection (logged with direct wiring), opens
    // the port at 9600 baud, hands over the patch file and shows the adapter line. Returns success.
    int Open(const QString& port, const QString& patchFile);
    // The names the last Open was given.
    const QString& Port() const { return port_; }
    const QString& PatchFile() const { return patchFile_; }
    // Resets the adapter and forms its line (logged). Returns the adapter's answer.
    int ShowAdapterInfo();
    // Forms the adapter line again from what the library knows, without logging it.
    QString ReadAdapterLine();
    // Closes the port (the library powers the target down first) and flushes the log.
    void Close();

    // After a failed library call: a failure of the port itself means its device went away.
    void NoteFailure(const std::string& text);
    // Before a command: when the device went away since the port was opened, closes and opens it
    // again and says so. False when it went away and could not be opened again.
    bool ReopenIfLost();

private:
    int UsePatchFile();
    bool DeviceChanged() const;

    LibraryBinding& binding_;
    CommandGuard& guard_;
    Reports reports_;
    QString port_;
    QString patchFile_;
    Connection connection_;
    bool lost_ = false;
    // The device node the port's name led to when it was opened (names with a path only).
    bool hasDevice_ = false;
    dev_t device_ = 0;
    ino_t node_ = 0;
};

}  // namespace vantor::frame
