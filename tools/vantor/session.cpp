#include "session.h"

#include <cstdio>

#include "vantor.h"

namespace vantor::cli {

std::string LibraryError()
{
    char text[1024];
    GetLastError_VANTOR(text, sizeof text);
    return text;
}

Session::Session(const PortOptions& options) : options_(options), window_(options.verbose) {}

Session::~Session()
{
    if (!keepPowered_)
        Close_VANTOR();
    window_.FinishLine();
}

int Session::Open()
{
    window_.Register();
    if (!Open_VANTOR(options_.port.c_str(), options_.baud)) {
        window_.FinishLine();
        std::fprintf(stderr, "vantor: %s\n", LibraryError().c_str());
        return ExitPortOpen;
    }
    return ExitSuccess;
}

int Session::Fail(const char* what)
{
    window_.FinishLine();
    const std::string text = LibraryError();
    std::fprintf(stderr, "vantor: %s failed: %s\n", what, text.c_str());
    const bool noAnswer = text.find("Unable to communicate with adapter") != std::string::npos ||
                          text.find("timed-out") != std::string::npos;
    return noAnswer ? ExitNoAnswer : ExitFailed;
}

}  // namespace vantor::cli
