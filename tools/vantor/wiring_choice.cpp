#include "wiring_choice.h"

#include <array>
#include <sstream>
#include <utility>

#include "vantor_wiring.h"

namespace vantor::cli {

namespace {

constexpr std::array<std::pair<const char*, int32_t>, 6> DirectWords{{
    {"ti", 0},
    {"ttl", VantorWiringTtl},
    {"invert-reset", VantorWiringInvertReset},
    {"invert-test", VantorWiringInvertTest},
    {"swap-lines", VantorWiringSwapLines},
    {"tck", VantorWiringEntryOnTck},
}};

}  // namespace

bool WiringChoice::Direct() const
{
    return wiring == VantorWiringDirect;
}

std::optional<WiringChoice> ParseWiring(const std::string& text, std::string& error)
{
    std::istringstream words(text);
    std::string word;
    std::getline(words, word, ',');
    if (word == "adapter" && words.peek() == std::char_traits<char>::eof())
        return WiringChoice{};
    if (word != "direct") {
        error = "--wiring: expected adapter or direct[,ti|ttl][,invert-reset][,invert-test][,swap-lines][,tck], got " +
                text;
        return std::nullopt;
    }
    WiringChoice choice{VantorWiringDirect, 0};
    bool conventionGiven = false;
    while (std::getline(words, word, ',')) {
        bool known = false;
        for (const auto& [name, flag] : DirectWords) {
            if (word != name)
                continue;
            known = true;
            const bool convention = word == "ti" || word == "ttl";
            if (convention && conventionGiven) {
                error = "--wiring: give one of ti and ttl, not both";
                return std::nullopt;
            }
            conventionGiven = conventionGiven || convention;
            choice.flags |= flag;
        }
        if (!known) {
            error = "--wiring: unknown word " + word +
                    " after direct (known: ti, ttl, invert-reset, invert-test, swap-lines, tck)";
            return std::nullopt;
        }
    }
    return choice;
}

std::string WiringText(const WiringChoice& choice)
{
    if (!choice.Direct())
        return "adapter";
    std::string text = "direct";
    for (const auto& [name, flag] : DirectWords)
        if (flag != 0 && (choice.flags & flag) != 0)
            text += std::string(",") + name;
    return text;
}

}  // namespace vantor::cli
