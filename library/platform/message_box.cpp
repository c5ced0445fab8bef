#include <cstdio>

#include "platform/platform.h"

namespace vantor::platform {

namespace {
const VantorWindow* messageBoxWindow = nullptr;
}

void SetMessageBoxWindow(const VantorWindow* window)
{
    messageBoxWindow = window;
}

void ShowCriticalError(const std::string& caption, const std::string& text)
{
    if (messageBoxWindow != nullptr && messageBoxWindow->message_box != nullptr) {
        messageBoxWindow->message_box(messageBoxWindow->user, caption.c_str(), text.c_str());
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

std::string ShowClassCriticalError(const char* className, const std::string& what, const std::string& where)
{
    std::string text = what + " in " + className + "::" + where + "()\n\nContact program vendor\n";
    ShowCriticalError(std::string(className) + " Critical Error", text);
    return text;
}

}  // namespace vantor::platform
