#include "vantor_sim/loader_options.h"

#include <array>

namespace vantor::sim {

namespace {

struct Named {
    std::string_view name;
    bool LoaderOptions::*flag;
};

constexpr std::array<Named, 2> DocumentedAnswers = {{
    {"wrong-password-ack", &LoaderOptions::ackWrongPassword},
    {"open-version", &LoaderOptions::openVersionCommand},
}};

constexpr std::array<Named, 3> Strictness = {{
    {"word-access", &LoaderOptions::strictWordAccess},
    {"mass-erase", &LoaderOptions::strictMassErase},
    {"line", &LoaderOptions::strictLine},
}};

template <std::size_t N>
std::string Names(const std::array<Named, N>& table)
{
    std::string names;
    for (const Named& entry : table)
        names += std::string(entry.name) + ',';
    return names + "all";
}

template <std::size_t N>
bool Parse(std::string_view list, const std::array<Named, N>& table, LoaderOptions& options)
{
    LoaderOptions parsed = options;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        bool known = false;
        for (const Named& entry : table) {
            if (name == "all" || name == entry.name) {
                parsed.*entry.flag = true;
                known = true;
            }
        }
        if (!known)
            return false;
    }
    options = parsed;
    return true;
}

}  // namespace

std::string DocumentedAnswerNames()
{
    return Names(DocumentedAnswers);
}

std::string StrictnessNames()
{
    return Names(Strictness);
}

bool ParseDocumentedAnswers(std::string_view list, LoaderOptions& options)
{
    return Parse(list, DocumentedAnswers, options);
}

bool ParseStrictness(std::string_view list, LoaderOptions& options)
{
    return Parse(list, Strictness, options);
}

LoaderOptions LoaderOptions::AsDocumented()
{
    LoaderOptions options;
    ParseStrictness("all", options);
    ParseDocumentedAnswers("all", options);
    return options;
}

}  // namespace vantor::sim
