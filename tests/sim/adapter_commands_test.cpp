#include "vantor_sim/adapter_commands.h"

#include <gtest/gtest.h>

#include "vantor_sim/trace.h"

namespace vantor::sim {
namespace {

// Feeds text byte by byte and renders each decision: a command as its text, unknown bytes as
// "?" and hex. Pending bytes at the end are shown as "...ABEH".
std::vector<std::string> Parse(std::string_view text)
{
    CommandParser parser;
    std::vector<ParsedCommand> parsed;
    TimePoint time{};
    for (const char c : text)
        parser.Feed(static_cast<uint8_t>(c), time += std::chrono::milliseconds(1), parsed);
    std::vector<std::string> rendered;
    for (const ParsedCommand& p : parsed)
        rendered.push_back(p.command ? std::string(Describe(*p.command).text) : "?" + HexBytes(p.bytes));
    const std::span<const uint8_t> pending = parser.Pending();
    if (!pending.empty())
        rendered.push_back("..." + std::string(pending.begin(), pending.end()));
    return rendered;
}

using Tokens = std::vector<std::string>;

TEST(CommandParser, MatchesPrefixesAndLetsTheNextByteDecide)
{
    const struct {
        std::string_view input;
        Tokens expected;
    } cases[] = {
        {"ABEHP", {"ABEHP"}},
        {"ABEH", {"...ABEH"}},  // could still become ABEHP
        {"ABEHHDEDEDCEU", {"ABEH", "HDEDEDCEU"}},
        {"ABEHB", {"ABEH", "B"}},
        {"ABEHABEHP", {"ABEH", "ABEHP"}},
        {"ABEHPABEH", {"ABEHP", "...ABEH"}},
        {"ABENL", {"ABEN", "L"}},
        {"ADBSIABEHPO", {"ADBSI", "ABEHP", "O"}},
        {"BBBBB", {"B", "B", "B", "B", "B"}},
        {"TC@", {"TC", "@"}},
        {"V", {"V"}},
        {"ABE", {"...ABE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Parse(c.input), c.expected);
    }
}

TEST(CommandParser, RecordsWhatStartsNothingAndResyncs)
{
    const struct {
        std::string_view input;
        Tokens expected;
    } cases[] = {
        {"Z", {"?5A"}},
        {"ZL", {"?5A", "L"}},
        {"ABX", {"?41 42", "?58"}},  // an unfinished prefix, then the stray byte alone
        {"ABB", {"?41 42", "B"}},    // the byte that ends a prefix may start a command
        {"ABEL", {"?41 42 45", "L"}},
        {"HDEDEDCEB", {"?48 44 45 44 45 44 43 45", "B"}},
        {"TL", {"?54", "L"}},
        {"\x80L", {"?80", "L"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Parse(c.input), c.expected);
    }
}

TEST(CommandParser, EveryCommandIsReachableOnItsOwn)
{
    for (const AdapterCommandInfo& info : AdapterCommandTable()) {
        SCOPED_TRACE(info.text);
        // 'Z' extends no command, so it settles one that waits for the next byte.
        EXPECT_EQ(Parse(std::string(info.text) + "Z"), (Tokens{std::string(info.text), "?5A"}));
        EXPECT_EQ(&Describe(info.command), &info);
    }
}

TEST(CommandParser, CommandTakesTheTimeOfItsLastByteNotOfTheDecidingOne)
{
    CommandParser parser;
    std::vector<ParsedCommand> parsed;
    const TimePoint t0{};
    const std::string_view bytes = "ABEH";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        parser.Feed(static_cast<uint8_t>(bytes[i]), t0 + std::chrono::milliseconds(i), parsed);
    EXPECT_TRUE(parsed.empty());
    parser.Feed('H', t0 + std::chrono::milliseconds(100), parsed);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].command, AdapterCommand::HoldForEntry);
    EXPECT_EQ(parsed[0].time, t0 + std::chrono::milliseconds(3));
    EXPECT_EQ(parsed[0].bytes, (std::vector<uint8_t>{'A', 'B', 'E', 'H'}));
}

TEST(CommandParser, FinishSettlesWhatIsPending)
{
    CommandParser parser;
    std::vector<ParsedCommand> parsed;
    for (const char c : std::string_view("ABEH"))
        parser.Feed(static_cast<uint8_t>(c), TimePoint{}, parsed);
    parser.Finish(parsed);
    for (const char c : std::string_view("AD"))
        parser.Feed(static_cast<uint8_t>(c), TimePoint{}, parsed);
    parser.Finish(parsed);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].command, AdapterCommand::HoldForEntry);
    EXPECT_FALSE(parsed[1].command.has_value());
    EXPECT_TRUE(parser.Pending().empty());
}

}  // namespace
}  // namespace vantor::sim
