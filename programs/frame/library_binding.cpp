#include "frame/library_binding.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <array>

#include "frame/user_dialogs.h"

namespace vantor::frame {

namespace {

// How long one dispatch pass may run: the library calls again about every 50 ms, so a pass that
// drains the queue within this keeps both the window and the wire moving.
constexpr int DispatchBudgetMs = 20;

}  // namespace

std::string LastErrorText()
{
    std::array<char, 1024> buffer{};
    GetLastError_VANTOR(buffer.data(), static_cast<uint32_t>(buffer.size()));
    return buffer.data();
}

LibraryBinding::LibraryBinding(Handler handler, UserDialogs& dialogs) : handler_(std::move(handler)), dialogs_(dialogs)
{
    window_.deliver = &LibraryBinding::Deliver;
    window_.dispatch = &LibraryBinding::Dispatch;
    window_.message_box = &LibraryBinding::CriticalBox;
    window_.user = this;
}

LibraryBinding::~LibraryBinding()
{
    // The library keeps the pointer; it must not call into a binding that is gone.
    RegisterHWND_VANTOR(nullptr, NotifyMessage, -1);
}

void LibraryBinding::Register()
{
    RegisterHWND_VANTOR(&window_, NotifyMessage, -1);
}

void LibraryBinding::Deliver(void* user, uint32_t message, int32_t kind, const void* record)
{
    auto* self = static_cast<LibraryBinding*>(user);
    if (message == NotifyMessage && self->handler_)
        self->handler_(kind, record);
}

int LibraryBinding::Dispatch(void* /*user*/, int /*maxEvents*/)
{
    // Qt does not count events; a time budget bounds the pass instead.
    QCoreApplication::processEvents(QEventLoop::AllEvents, DispatchBudgetMs);
    return 0;
}

void LibraryBinding::CriticalBox(void* user, const char* caption, const char* text)
{
    auto* self = static_cast<LibraryBinding*>(user);
    self->dialogs_.MessageBox(nullptr, QString::fromUtf8(caption), QString::fromUtf8(text), BoxIcon::Critical,
                              BoxButtons::Ok);
}

}  // namespace vantor::frame
