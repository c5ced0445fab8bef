// SIGTERM, SIGINT and SIGHUP end a dialog program the way its close button does, with its
// settings stored and the target powered down, instead of killing it mid-way.
#pragma once

#include <functional>

namespace vantor::frame {

// Installs the handlers; end runs on the program's thread from the event loop (never inside a
// signal handler), once per signal received.
void OnTerminationSignal(std::function<void()> end);

}  // namespace vantor::frame
