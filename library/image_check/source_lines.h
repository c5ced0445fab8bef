// What the strict readers of every text image format share: the file cut into lines under one
// set of rules (which line ends count, where Ctrl-Z stops a file, which bytes a text file may
// hold), hex numbers, and the store that refuses a byte out of the loader's reach or a second,
// different value for one address. One copy, so that a file is split into lines the same way
// whatever format it is read as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image_check/memory_image.h"

namespace vantor::imagecheck {

inline constexpr char CtrlZ = 0x1A;

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text);

// The value of one to maxDigits hex digits, either case; nothing for anything else.
std::optional<uint32_t> HexNumber(std::string_view digits, size_t maxDigits);

// The file's lines, refusing what other tools would read differently: a lone CR (one long line to
// them), text after a Ctrl-Z (where they stop), bytes that do not belong in a text file.
class SourceLines {
public:
    explicit SourceLines(std::string_view text) : text_(text) {}

    // The next line, without its end but with its blanks (a tab at the start of a TI-TXT line
    // fails the library's reader even on a line that is otherwise blank); false at the end or on
    // an error.
    bool Next(std::string_view& line);

    uint32_t Number() const { return number_; }
    const std::string& Error() const { return error_; }

private:
    bool OnlyEndMarksFrom(size_t from) const;
    bool Fail(const std::string& text);

    std::string_view text_;
    size_t position_ = 0;
    uint32_t number_ = 0;
    bool done_ = false;
    std::string error_;
};

// "line 3: text: \"the line\"", the line shown safe for a terminal.
std::string LineError(uint32_t number, const std::string& text, std::string_view line);

// Where the bytes go, and how far the loader that will write them reaches.
struct Destination {
    MemoryImage& image;
    uint32_t addressLimit;
};

// Stores one byte, refusing addresses out of reach and a second, different value for an address;
// the refusal, or nothing.
std::string StoreByte(const Destination& to, uint32_t address, uint8_t value, uint32_t line);

}  // namespace vantor::imagecheck
