// Image files read whole, once, with everything that is not an ordinary file refused before a
// single byte is read: a device or a FIFO without a writer would block or never end, a directory
// holds no image.
#pragma once

#include <cstddef>
#include <string>

namespace vantor::imagecheck {

// Far above any MSP430 image (64 KiB of data is some 200 KiB of text), low enough that a wrong
// file cannot exhaust memory.
constexpr size_t ImageSizeLimit = size_t{64} << 20;

// What a path of "-" names: the command line's standard input, or (for programs, whose paths come
// from a file dialog or the settings) a file of that name like any other.
enum class Dash { FileName, StandardInput };

// Reads a regular file up to limit bytes into bytes. Devices, FIFOs and directories are refused at
// once, without waiting on them. Returns the reason it failed, empty on success.
std::string ReadWholeFile(const std::string& path, std::string& bytes, Dash dash = Dash::FileName,
                          size_t limit = ImageSizeLimit);

// The path as a user reads it: control characters escaped, and "standard input" for a dash that
// means it.
std::string DisplayName(const std::string& path, Dash dash = Dash::FileName);

// Whether an image file can be created at path: its folder is writable and the path, if it is
// there, is a regular file (a FIFO nobody reads would block the write). Returns the reason it
// cannot, empty when it can.
std::string CheckOutputFile(const std::string& path);

}  // namespace vantor::imagecheck
