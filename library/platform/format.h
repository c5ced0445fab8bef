// printf-style formatting into std::string, for the library's fixed message texts.
#pragma once

#include <string>

namespace vantor {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vantor
