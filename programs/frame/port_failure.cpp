#include "frame/port_failure.h"

#include <cerrno>
#include <optional>

namespace vantor::frame {

namespace {

// The system's code in "WritePort failed, 00000005" or "ReadPort failed, ...", found at the start
// of any line.
std::optional<unsigned long> PortFailureCode(const std::string& text)
{
    size_t line = 0;
    for (;;) {
        for (const std::string start : {"WritePort failed, ", "ReadPort failed, "}) {
            if (text.compare(line, start.size(), start) != 0)
                continue;
            const std::string digits = text.substr(line + start.size(), 8);
            if (digits.size() == 8 && digits.find_first_not_of("0123456789ABCDEF") == std::string::npos)
                return std::stoul(digits, nullptr, 16);
        }
        line = text.find('\n', line);
        if (line == std::string::npos)
            return std::nullopt;
        ++line;
    }
}

}  // namespace

bool IsPortFailure(const std::string& text)
{
    return PortFailureCode(text).has_value();
}

std::string ExplainedFailure(const std::string& text)
{
    const std::optional<unsigned long> code = PortFailureCode(text);
    if (!code)
        return text;
    switch (*code) {
    // What a read or write gets once a USB adapter is unplugged or a pseudo-terminal's other side
    // has closed: the port's device is gone, though its name may come back.
    case EIO:
    case ENXIO:
    case ENODEV:
        return text + "\n\nThe serial device went away: it was unplugged or lost its power. Connect it again; the "
                      "next command opens the port again.";
    // The codes the network port gives for a connection that the server closed, that went quiet
    // or whose path is gone.
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ETIMEDOUT:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
        return text + "\n\nThe connection to the serial device server was lost. The next command connects again.";
    default: return text;
    }
}

}  // namespace vantor::frame
