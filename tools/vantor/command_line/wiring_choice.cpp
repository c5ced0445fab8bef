#include "command_line/wiring_choice.h"

#include <array>
#include <utility>
#include <vector>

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
    // Every comma separates two words, so that "adapter," or "direct,,ttl" shows up as a word
    // that is empty rather than passing for a wiring it does not say.
    std::vector<std::string> words(1);
    for (const char c : text) {
        if (c == ',')
            words.emplace_back();
        else
            words.back() += c;
    }
    const std::string shown = text.empty() ? std::string("\"\" (empty)") : text;
    if (words.front() == "adapter") {
        if (words.size() == 1)
            return WiringChoice{};
        error = "--wiring: adapter takes nothing after it, got " + shown;
        return std::nullopt;
    }
    if (words.front() != "direct") {
        error = "--wiring: expected adapter or direct[,ti|ttl][,invert-reset][,invert-test][,swap-lines][,tck], got " +
                shown;
        return std::nullopt;
    }
    WiringChoice choice{VantorWiringDirect, 0};
    bool conventionGiven = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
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
        if (word.empty()) {
            error = "--wiring: an empty word after a comma in " + shown;
            return std::nullopt;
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
