#include "command_line/family_choice.h"

#include <array>
#include <utility>

#include "vantor_loader.h"

namespace vantor::cli {

namespace {

constexpr std::array<std::pair<const char*, int32_t>, 4> Words{{
    {"auto", VantorLoaderFamilyAutomatic},
    {"rom", VantorLoaderFamilyRom},
    {"5xx", VantorLoaderFamilyFlash5xx},
    {"frxx", VantorLoaderFamilyFram},
}};

}  // namespace

std::optional<int32_t> ParseFamily(const std::string& text, std::string& error)
{
    for (const auto& [word, family] : Words)
        if (text == word)
            return family;
    error = "--family: expected auto, rom, 5xx or frxx, got " + (text.empty() ? std::string("\"\" (empty)") : text);
    return std::nullopt;
}

std::string FamilyText(int32_t family)
{
    for (const auto& [word, value] : Words)
        if (value == family)
            return word;
    return "rom";
}

std::string FamilyName(int32_t family)
{
    switch (family) {
    case VantorLoaderFamilyFlash5xx: return "5xx/6xx";
    case VantorLoaderFamilyFram: return "FRxx";
    case VantorLoaderFamilyAutomatic: return "automatic";
    default: return "ROM";
    }
}

bool PacketFamily(int32_t family)
{
    return family == VantorLoaderFamilyFlash5xx || family == VantorLoaderFamilyFram;
}

}  // namespace vantor::cli
