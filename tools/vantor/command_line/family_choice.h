// Which bootstrap loader the board's port leads to: the ROM loader of the F1xx, F2xx and F4xx
// parts, the flash loader of the F5xx/F6xx, the FRAM loader of the FRxx parts, or the one the
// library tells from the loader's first answers. One text says it on the command line (--family),
// in VANTOR_FAMILY and in the config file ("family = frxx").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantor::cli {

// "auto", "rom", "5xx" or "frxx" as the library's VantorLoaderFamily... value; nothing and an
// error text for any other text.
std::optional<int32_t> ParseFamily(const std::string& text, std::string& error);

// The text ParseFamily reads back as this family.
std::string FamilyText(int32_t family);

// What the user reads for a family the library found or was told: "ROM", "5xx/6xx", "FRxx".
std::string FamilyName(int32_t family);

// A family whose loader speaks the packet protocol (the 5xx/6xx and FRxx loaders).
bool PacketFamily(int32_t family);

}  // namespace vantor::cli
