// A request to stop the operation that runs, made from wherever the caller happens to be: a
// signal handler, code run from the window's dispatch callback while a call waits, or another
// thread. The request is one lock-free flag, so making it is async-signal-safe; the operation
// takes it at its next stop point, and one request ends one operation.
#pragma once

namespace vantor::platform {

void RequestStop() noexcept;
// Withdraws a request that no operation has taken yet.
void ClearStopRequest() noexcept;
// True once per request: the caller is the operation the request now ends.
bool TakeStopRequest() noexcept;

}  // namespace vantor::platform
