// The system's own description of a Windows error code, as FormatMessage gives it.
#pragma once

#include <string>

namespace vantor::platform {

// FormatMessageA from the system in the user's default language, without the line break it
// ends with; "Error N" when the system has no text for the code.
std::string WindowsErrorText(unsigned long code);

}  // namespace vantor::platform
