// The wire trace switched on (or off) and its lines kept for the test instead of going to stderr.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/wire_trace.h"

namespace vantor::test {

class TraceCapture {
public:
    // value: what VANTOR_TRACE is set to while the capture lives; nothing unsets it.
    explicit TraceCapture(const char* value = "1")
    {
        if (const char* before = std::getenv("VANTOR_TRACE"))
            saved_ = before;
        SetVariable(value);
        platform::SetWireTraceSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~TraceCapture()
    {
        platform::SetWireTraceSink({});
        SetVariable(saved_ ? saved_->c_str() : nullptr);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The lines that are notes, without their stamps: "-- " and the text.
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> notes;
        for (const std::string& line : lines)
            if (const size_t at = line.find("] -- "); at != std::string::npos)
                notes.push_back(line.substr(at + 5));
        return notes;
    }

    std::vector<std::string> lines;

private:
    // VANTOR_TRACE set to value, or unset for null.
    static void SetVariable(const char* value)
    {
#ifdef _WIN32
        // An empty value removes the variable there, so "" cannot be kept apart from unset; the
        // trace treats both as off.
        ::_putenv_s("VANTOR_TRACE", value != nullptr ? value : "");
#else
        if (value != nullptr)
            ::setenv("VANTOR_TRACE", value, 1);
        else
            ::unsetenv("VANTOR_TRACE");
#endif
    }

    std::optional<std::string> saved_;
};

}  // namespace vantor::test
