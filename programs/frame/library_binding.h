// Connects a dialog to the device library: notifications reach the dialog's handler at once, on
// its thread; while the library waits for the target the Qt event loop runs, so the window
// repaints and the log grows; the library's critical-error boxes go through the dialog seam.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vantor.h"

namespace vantor::frame {

class UserDialogs;

// The text of the library's last failure, as it fills a 1024-byte buffer.
std::string LastErrorText();

// The message number every program registers its notifications under.
inline constexpr uint32_t NotifyMessage = 1124;

class LibraryBinding {
public:
    // kind and record as the library sends them; the record lives only during the call.
    using Handler = std::function<void(int32_t kind, const void* record)>;

    LibraryBinding(Handler handler, UserDialogs& dialogs);
    ~LibraryBinding();
    LibraryBinding(const LibraryBinding&) = delete;
    LibraryBinding& operator=(const LibraryBinding&) = delete;

    // Hands the library this window with the message number and every kind of notification.
    void Register();

private:
    static void Deliver(void* user, uint32_t message, int32_t kind, const void* record);
    static int Dispatch(void* user, int maxEvents);
    static void CriticalBox(void* user, const char* caption, const char* text);

    VantorWindow window_{};
    Handler handler_;
    UserDialogs& dialogs_;
};

}  // namespace vantor::frame
