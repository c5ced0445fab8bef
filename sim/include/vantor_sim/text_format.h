#pragma once
// printf-style formatting for the simulator's trace and record texts.
#include <string>

namespace vantor::sim {

__attribute__((format(printf, 1, 2))) std::string Text(const char* format, ...);

}  // namespace vantor::sim
