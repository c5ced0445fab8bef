#include "interface/library_state.h"

namespace vantor {

namespace {
// A plain pointer: nothing to construct or destroy per thread.
thread_local const char* refusedExport = nullptr;
}  // namespace

const char* LibraryState::RefusedExport()
{
    return refusedExport;
}

void LibraryState::SetRefusedExport(const char* exportName)
{
    refusedExport = exportName;
}

LibraryState& LibraryState::Instance()
{
    static LibraryState state;
    return state;
}

void LibraryState::SetPort(std::unique_ptr<CBootloadPort> port)
{
    port_ = std::move(port);
    open_.store(port_ != nullptr, std::memory_order_release);
}

std::unique_ptr<CBootloadPort> LibraryState::TakePort()
{
    open_.store(false, std::memory_order_release);
    return std::move(port_);
}

void LibraryState::SetLastError(int32_t kind, const std::string& text)
{
    SetRefusedExport(nullptr);
    lastError_ = text.substr(0, LastErrorCapacity - 1);
    lastErrorKind_ = kind;
}

void LibraryState::CopyLastError()
{
    if (port_ != nullptr)
        SetLastError(port_->ErrorKind(), port_->ErrorText());
    else
        SetLastError(VantorFailureNone, std::string());
}

}  // namespace vantor
