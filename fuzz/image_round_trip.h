// The property the library's reader fuzzers check: whatever a reader accepts, the writers write
// and the readers read back as the same bytes at the same addresses. No input may crash, hang, overrun,
// or reach a critical-error box, which only programming errors may raise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::fuzz {

// fileType as the file exports take it: 1 TI-TXT, 2 Intel HEX, VantorFileSRecord (the library's
// S-record type, read by the strict reader and also written back in its own format).
int CheckImageReader(const uint8_t* data, size_t size, int32_t fileType);

}  // namespace vantor::fuzz
