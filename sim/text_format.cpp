#include "vantor_sim/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace vantor::sim {

std::string Text(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace vantor::sim
