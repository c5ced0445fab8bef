#include "library_state.h"

namespace vantor {

LibraryState& LibraryState::Instance()
{
    static LibraryState state;
    return state;
}

void LibraryState::SetLastError(const std::string& text)
{
    lastError_ = text.substr(0, LastErrorCapacity - 1);
}

void LibraryState::CopyLastError()
{
    SetLastError(port_ != nullptr ? port_->ErrorText() : std::string());
}

}  // namespace vantor
