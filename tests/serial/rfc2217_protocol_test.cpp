// The client's Telnet and COM-PORT-OPTION decoding and encoding, without a network: each decoder
// case is fed whole, split at every point and byte by byte, and must come out the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/comm_backend.h"
#include "serial/port_names.h"
#include "serial/rfc2217_protocol.h"

namespace vantor {
namespace {

using Bytes = std::vector<uint8_t>;
using Acceptance = Rfc2217Protocol::Acceptance;

constexpr uint8_t Iac = 0xFF;
constexpr uint8_t Sb = 0xFA;
constexpr uint8_t Se = 0xF0;
constexpr uint8_t Will = 0xFB;
constexpr uint8_t Wont = 0xFC;
constexpr uint8_t Do = 0xFD;
constexpr uint8_t Dont = 0xFE;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A server's COM-PORT-OPTION subnegotiation as it appears on the wire (value already escaped).
Bytes ServerSb(uint8_t code, Bytes wireValue)
{
    return Cat({{Iac, Sb, 44, code}, wireValue, {Iac, Se}});
}

struct DecodeCase {
    const char* name;
    Bytes fromServer;
    Bytes data = {};
    Bytes replies = {};
    std::vector<ComPortAnswer> answers = {};
    Acceptance comPort = Acceptance::Pending;
    uint8_t modem = 0;
    uint32_t lineErrors = 0;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

struct Decoded {
    Bytes data;
    Bytes replies;
    std::vector<ComPortAnswer> answers;
    Acceptance comPort;
    uint8_t modem;
    uint32_t lineErrors;

    bool operator==(const Decoded&) const = default;
};

void PrintTo(const Decoded& d, std::ostream* os)
{
    auto hex = [&](const Bytes& bytes) {
        for (const uint8_t b : bytes) {
            char text[4];
            std::snprintf(text, sizeof text, "%02X ", b);
            *os << text;
        }
    };
    *os << "data [";
    hex(d.data);
    *os << "] replies [";
    hex(d.replies);
    *os << "] answers " << d.answers.size() << " option " << static_cast<int>(d.comPort) << " modem "
        << static_cast<int>(d.modem) << " errors " << d.lineErrors;
}

Decoded Decode(const std::vector<Bytes>& pieces)
{
    Rfc2217Protocol protocol;
    protocol.Start();
    for (const Bytes& piece : pieces)
        protocol.Receive(piece);
    Decoded d;
    d.data.resize(protocol.DataSize());
    protocol.TakeData(d.data.data(), d.data.size());
    d.replies = protocol.TakeReplies();
    d.answers.assign(protocol.Answers().begin(), protocol.Answers().end());
    d.comPort = protocol.ComPortOption();
    d.modem = protocol.ModemState();
    d.lineErrors = protocol.TakeLineErrors();
    return d;
}

const DecodeCase DecodeCases[] = {
    {"plain data passes unchanged, CR NUL included",
     {0x01, 0x80, 0x0D, 0x00, 0x0A, 0x90},
     {0x01, 0x80, 0x0D, 0x00, 0x0A, 0x90}},
    {"IAC IAC is one 0xFF of data", {0x41, Iac, Iac, 0x42, Iac, Iac}, {0x41, 0xFF, 0x42, 0xFF}},
    {"DO COM-PORT-OPTION alone accepts it", {Iac, Do, 44}, {}, {}, {}, Acceptance::Accepted},
    {"DONT COM-PORT-OPTION refuses it", {Iac, Dont, 44}, {}, {}, {}, Acceptance::Refused},
    {"a greeting of other options is refused, the wanted ones confirmed silently",
     {Iac, Will, 3, Iac, Do, 3, Iac, Will, 1, Iac, Dont, 1, Iac, Do, 0, Iac, Will, 0, Iac, Do, 44},
     {},
     {Iac, Dont, 3, Iac, Wont, 3, Iac, Dont, 1},
     {},
     Acceptance::Accepted},
    {"unknown options are refused, their refusals not answered",
     {Iac, Will, 24, Iac, Do, 31, Iac, Wont, 24, Iac, Dont, 31},
     {},
     {Iac, Dont, 24, Iac, Wont, 31}},
    {"a server offering the COM port option from its side is agreed to", {Iac, Will, 44}, {}, {Iac, Do, 44}},
    {"without binary from the server CR NUL is CR",
     {Iac, Wont, 0, 0x0D, 0x00, 0x41, 0x0D, 0x0A, 0x0D, Iac, Iac},
     {0x0D, 0x41, 0x0D, 0x0A, 0x0D, 0xFF}},
    {"modem state keeps the lines and drops the change flags",
     ServerSb(107, {0x11}),
     {},
     {},
     {},
     Acceptance::Pending,
     0x10},
    {"the last modem state counts",
     Cat({ServerSb(107, {0xB0}), ServerSb(107, {0x21})}),
     {},
     {},
     {},
     Acceptance::Pending,
     0x20},
    {"line-state errors become the error flags",
     ServerSb(106, {0x1E}),
     {},
     {},
     {},
     Acceptance::Pending,
     0,
     CommErrorOverrun | CommErrorRxParity | CommErrorFrame | CommErrorBreak},
    {"line-state bits that are not errors are not", ServerSb(106, {0xE1})},
    {"a value with IAC in it is unescaped",
     ServerSb(101, {0x00, 0x00, Iac, Iac, Iac, Iac}),
     {},
     {},
     {{1, {0x00, 0x00, 0xFF, 0xFF}}}},
    {"answers between data leave the data in order",
     Cat({{0x41}, ServerSb(105, {0x0B}), {0x42}}),
     {0x41, 0x42},
     {},
     {{5, {0x0B}}}},
    {"commands without meaning for a serial line vanish",
     {0x31, Iac, 0xF1, 0x32, Iac, 0xF9, 0x33, Iac, 0xF2},
     {0x31, 0x32, 0x33}},
    {"a subnegotiation cut short by a command is dropped, the command kept",
     {Iac, Sb, 44, 105, 0x0B, Iac, Do, 44, 0x41},
     {0x41},
     {},
     {},
     Acceptance::Accepted},
    {"subnegotiations of other options are ignored", {Iac, Sb, 24, 1, Iac, Se, 0x41}, {0x41}},
    {"client command codes coming from the server are ignored", ServerSb(5, {0x0B})},
    {"an answer without a value is kept", ServerSb(100, {}), {}, {}, {{0, {}}}},
};

class Rfc2217Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Rfc2217Decoding, WholeSplitAndByteByByte)
{
    const DecodeCase& c = GetParam();
    const Decoded expected{c.data, c.replies, c.answers, c.comPort, c.modem, c.lineErrors};
    EXPECT_EQ(Decode({c.fromServer}), expected) << "whole";
    for (size_t split = 1; split < c.fromServer.size(); ++split) {
        const Bytes head(c.fromServer.begin(), c.fromServer.begin() + static_cast<std::ptrdiff_t>(split));
        const Bytes tail(c.fromServer.begin() + static_cast<std::ptrdiff_t>(split), c.fromServer.end());
        EXPECT_EQ(Decode({head, tail}), expected) << "split after " << split;
    }
    std::vector<Bytes> single;
    for (const uint8_t b : c.fromServer)
        single.push_back({b});
    EXPECT_EQ(Decode(single), expected) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Cases, Rfc2217Decoding, ::testing::ValuesIn(DecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& row) {
                             std::string name;
                             for (const char* p = row.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(Rfc2217Protocol, StartAsksForBinaryBothWaysAndTheOption)
{
    Rfc2217Protocol protocol;
    EXPECT_EQ(protocol.Start(), (Bytes{Iac, Will, 0, Iac, Do, 0, Iac, Will, 44}));
    EXPECT_EQ(protocol.ComPortOption(), Acceptance::Pending);
    EXPECT_TRUE(protocol.BinaryToServer()) << "assumed until refused";
}

TEST(Rfc2217Protocol, Encoding)
{
    Rfc2217Protocol binary;
    binary.Start();
    Bytes out;
    binary.EncodeData(Bytes{0x41, 0xFF, 0x0D, 0x00, 0xFF}, out);
    EXPECT_EQ(out, (Bytes{0x41, Iac, Iac, 0x0D, 0x00, Iac, Iac}));

    Rfc2217Protocol text;
    text.Start();
    text.Receive(Bytes{Iac, Dont, 0});
    out.clear();
    text.EncodeData(Bytes{0x0D, 0x41, 0x0D, 0x0A}, out);
    EXPECT_EQ(out, (Bytes{0x0D, 0x00, 0x41, 0x0D, 0x00, 0x0A})) << "CR NUL once binary is refused";

    EXPECT_EQ(Rfc2217Protocol::EncodeCommand(comport::SetModemStateMask, uint8_t{0xFF}),
              (Bytes{Iac, Sb, 44, 11, Iac, Iac, Iac, Se}));
    EXPECT_EQ(Rfc2217Protocol::EncodeBaudRate(9600), (Bytes{Iac, Sb, 44, 1, 0x00, 0x00, 0x25, 0x80, Iac, Se}));
    EXPECT_EQ(Rfc2217Protocol::EncodeBaudRate(0x01FF00FF),
              (Bytes{Iac, Sb, 44, 1, 0x01, Iac, Iac, 0x00, Iac, Iac, Iac, Se}));
}

TEST(Rfc2217Protocol, TakingAnAnswerDropsOlderOnesOfTheSameCommand)
{
    Rfc2217Protocol protocol;
    protocol.Start();
    protocol.Receive(
        Cat({ServerSb(105, {0x0C}), ServerSb(101, {0, 0, 0x25, 0x80}), ServerSb(105, {0x09}), ServerSb(105, {0x0B})}));
    const auto rts = [](const ComPortAnswer& a) { return comport::ControlGroup(a.value.at(0)) == 3; };
    // The DTR answer (9) sits between two RTS answers: it goes with the older RTS one.
    EXPECT_EQ(protocol.TakeAnswer(comport::SetControl, [](const ComPortAnswer& a) { return a.value.at(0) == 9; }),
              (ComPortAnswer{5, {0x09}}));
    EXPECT_EQ(protocol.TakeAnswer(comport::SetControl, rts), (ComPortAnswer{5, {0x0B}}));
    EXPECT_FALSE(protocol.TakeAnswer(comport::SetControl).has_value());
    EXPECT_EQ(protocol.TakeAnswer(comport::SetBaudRate), (ComPortAnswer{1, {0, 0, 0x25, 0x80}}));
}

TEST(Rfc2217Protocol, AnswersNobodyTakesDoNotPileUp)
{
    Rfc2217Protocol protocol;
    protocol.Start();
    for (int i = 0; i < 200; ++i)
        protocol.Receive(ServerSb(112, {static_cast<uint8_t>(i)}));
    ASSERT_EQ(protocol.Answers().size(), 64u);
    EXPECT_EQ(protocol.Answers().back(), (ComPortAnswer{12, {199}}));
}

TEST(Rfc2217Protocol, PurgeDiscardsDataUpToItsAnswer)
{
    Rfc2217Protocol protocol;
    protocol.Start();
    protocol.Receive(Bytes{0x01, 0x02});
    protocol.DiscardUntilPurgeAnswer();
    EXPECT_EQ(protocol.DataSize(), 0u);
    // In flight when the server purged: dropped. The answer to the transmit purge does not end it.
    protocol.Receive(Cat({{0x03}, ServerSb(112, {2}), {0x04}}));
    EXPECT_TRUE(protocol.Discarding());
    EXPECT_EQ(protocol.DataSize(), 0u);
    protocol.Receive(Cat({{0x05}, ServerSb(112, {1}), {0x90}}));
    EXPECT_FALSE(protocol.Discarding());
    uint8_t byte = 0;
    ASSERT_EQ(protocol.TakeData(&byte, 4), 1u);
    EXPECT_EQ(byte, 0x90);
}

TEST(Rfc2217Protocol, ControlValuesGroupByLine)
{
    const struct {
        std::vector<uint8_t> values;
        int group;
    } groups[] = {{{0, 1, 2, 3, 17, 19}, 0}, {{4, 5, 6}, 1}, {{7, 8, 9}, 2}, {{10, 11, 12}, 3},
                  {{13, 14, 15, 16, 18}, 4}, {{20, 255}, -1}};
    for (const auto& g : groups)
        for (const uint8_t value : g.values)
            EXPECT_EQ(comport::ControlGroup(value), g.group) << static_cast<int>(value);
}

TEST(NetworkPortNames, HostAndPort)
{
    const struct {
        const char* name;
        bool valid;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"rfc2217://127.0.0.1:4000", true, "127.0.0.1", 4000},
        {"rfc2217://board-7.lab:65535/", true, "board-7.lab", 65535},
        {"rfc2217://[::1]:2217", true, "::1", 2217},
        {"rfc2217://::1:2217", false, "", 0},
        {"rfc2217://host", false, "", 0},
        {"rfc2217://host:", false, "", 0},
        {"rfc2217://:4000", false, "", 0},
        {"rfc2217://host:0", false, "", 0},
        {"rfc2217://host:65536", false, "", 0},
        {"rfc2217://host:12ab", false, "", 0},
        {"rfc2217://[::1]2217", false, "", 0},
        {"RFC2217://host:1", false, "", 0},
        {"/dev/ttyUSB0", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        uint16_t port = 0;
        ASSERT_EQ(ParseNetworkPortName(c.name, host, port), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(host, c.host) << c.name;
            EXPECT_EQ(port, c.port) << c.name;
        }
    }
}

}  // namespace
}  // namespace vantor
