// SHA-256 (FIPS 180-4) of its own, for builds without a crypto library (Windows).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantor::cli {

std::array<uint8_t, 32> Sha256Digest(std::string_view bytes);

}  // namespace vantor::cli
