// The property both reader fuzzers check: whatever a reader accepts, both writers write and both
// readers read back as the same bytes at the same addresses. No input may crash, hang, overrun,
// or reach a critical-error box, which only programming errors may raise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::fuzz {

// fileType as the file exports take it: 1 TI-TXT, 2 Intel HEX.
int CheckImageReader(const uint8_t* data, size_t size, int32_t fileType);

}  // namespace vantor::fuzz
