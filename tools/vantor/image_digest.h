// The SHA-256 of an image file, for the production record: it says exactly what went into a chip.
#pragma once

#include <string>

namespace vantor::cli {

// Lower-case hex digest, or the empty text when the file cannot be read.
std::string FileSha256(const std::string& path);

}  // namespace vantor::cli
