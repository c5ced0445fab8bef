// Text from files and devices made safe for a terminal and a log. The escapes are the image
// checker's, so that the tool's own messages show a file's text exactly as its refusals do.
#pragma once

#include "image_check/display_text.h"

namespace vantor::cli {

using imagecheck::EscapeForTerminal;
using imagecheck::EscapeKeepingLines;

}  // namespace vantor::cli
