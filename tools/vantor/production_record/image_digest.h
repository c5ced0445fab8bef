// The SHA-256 of an image file as it was read, for the production record: it names exactly which
// file went into a chip.
#pragma once

#include <string>
#include <string_view>

namespace vantor::cli {

// Lower-case hex digest of bytes.
std::string Sha256(std::string_view bytes);

// Lower-case hex digest of a file, or the empty text when the file cannot be read.
std::string FileSha256(const std::string& path);

}  // namespace vantor::cli
