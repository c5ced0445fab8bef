// The packet loaders' protocol (5xx/6xx flash, FRxx FRAM) against a scripted link that plays back
// the loader's bytes and records the host's: TI's example packets byte for byte, every command's
// packet, every acknowledge and message as its text and kind, garbled answers, and the checks
// that refuse a request before anything leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bootload/bsl_crc.h"
#include "bootload/packet_loader_protocol.h"
#include "bootload/part_profile.h"
#include "platform/format.h"
#include "vantor_additions.h"

namespace vantor {
namespace {

using Bytes = std::vector<uint8_t>;

// CRC-16-CCITT a bit at a time, as TI's guide describes the parts' CRC module: the oracle the
// table-driven one is held against.
uint16_t BitwiseCrc(const Bytes& bytes)
{
    uint16_t crc = 0xFFFF;
    for (const uint8_t byte : bytes) {
        crc = static_cast<uint16_t>(crc ^ byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A packet around a core command or response, its CRC from the oracle.
Bytes Packet(const Bytes& core)
{
    Bytes packet = {0x80, static_cast<uint8_t>(core.size() & 0xFF), static_cast<uint8_t>(core.size() >> 8)};
    packet.insert(packet.end(), core.begin(), core.end());
    const uint16_t crc = BitwiseCrc(core);
    packet.push_back(static_cast<uint8_t>(crc & 0xFF));
    packet.push_back(static_cast<uint8_t>(crc >> 8));
    return packet;
}

Bytes Then(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The acknowledge, then a message packet.
Bytes AckAndMessage(uint8_t message)
{
    return Then({0x00}, Packet({0x3B, message}));
}

// The port as the protocol sees it, scripted: Receive hands out the loader's bytes as they were
// queued and, as the real port, takes none when fewer than asked for wait.
class ScriptedLink final : public LoaderLink {
public:
    Bytes sent;
    std::deque<uint8_t> waiting;
    std::vector<uint32_t> timeouts;
    bool stopNext = false;
    std::string hint = "Check the wiring";

    void Answer(const Bytes& bytes) { waiting.insert(waiting.end(), bytes.begin(), bytes.end()); }

    int Send(const uint8_t* data, uint32_t count) override
    {
        sent.insert(sent.end(), data, data + count);
        return 1;
    }
    int Receive(uint8_t* buffer, uint32_t count, uint32_t& read, uint32_t timeoutMs) override
    {
        timeouts.push_back(timeoutMs);
        read = 0;
        if (waiting.size() < count)
            return Fail(VantorFailureNoAnswer,
                        Format("Comm receive timed-out, %d bytes available", static_cast<int>(waiting.size())));
        for (uint32_t i = 0; i < count; ++i) {
            buffer[i] = waiting.front();
            waiting.pop_front();
        }
        read = count;
        return 1;
    }
    bool TakeLoneByte(uint8_t& byte) override
    {
        if (waiting.size() != 1)
            return false;
        byte = waiting.front();
        waiting.pop_front();
        return true;
    }
    bool StopHere() override
    {
        if (stopNext)
            Fail(VantorFailureStopped, "Stopped");
        return stopNext;
    }
    int Fail(int32_t kind, std::string text) override
    {
        kind_ = kind;
        text_ = std::move(text);
        return 0;
    }
    const std::string& FailureText() const override { return text_; }
    int32_t FailureKind() const override { return kind_; }
    std::string NothingHeardHint() const override { return hint; }

private:
    std::string text_;
    int32_t kind_ = VantorFailureNone;
};

class PacketLoader : public ::testing::Test {
protected:
    ScriptedLink link;
    PacketLoaderProtocol flash{link, Flash5xxLoaderFamily};
    PacketLoaderProtocol fram{link, FramLoaderFamily};
};

TEST(BslCrc, MatchesTiExamplesAndTheBitwiseOracle)
{
    // TI's example packets (SLAU319 chapter 3 and SLAU550 4.1.5), over the core command only.
    const struct {
        const char* name;
        Bytes core;
        uint16_t crc;
    } examples[] = {
        {"change baud rate 9600", {0x52, 0x02}, 0x5590},
        {"TX buffer size", {0x1A}, 0x528B},
        {"TX BSL version", {0x19}, 0x62E8},
        {"buffer size answer", {0x3A, 0x04, 0x01}, 0x121D},
        {"version answer", {0x3A, 0x00, 0x01, 0x01, 0x01}, 0x4F6C},
        {"success message", {0x3B, 0x00}, 0xC460},
    };
    for (const auto& example : examples) {
        EXPECT_EQ(BslCrc16(example.core), example.crc) << example.name;
        const Bytes withHeader = Then({0x80, static_cast<uint8_t>(example.core.size()), 0x00}, example.core);
        EXPECT_NE(BslCrc16(withHeader), example.crc) << example.name << ": the header is not in the CRC";
    }
    EXPECT_EQ(BslCrc16({}), 0xFFFF) << "the seed, no final XOR";

    Bytes bytes;
    for (uint32_t i = 0; i < 600; ++i) {
        bytes.push_back(static_cast<uint8_t>(i * 37 + (i >> 3)));
        ASSERT_EQ(BslCrc16(bytes), BitwiseCrc(bytes)) << "length " << bytes.size();
    }
    const std::span<const uint8_t> all(bytes);
    EXPECT_EQ(BslCrc16(all.subspan(250), BslCrc16(all.first(250))), BslCrc16(all)) << "a CRC continues";
}

TEST_F(PacketLoader, TiExamplePacketsLeaveAndAreTakenByteForByte)
{
    const uint8_t rate9600[] = {0x02};
    link.Answer({0x00});
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::ChangeRate, .data = rate9600}, {}), LoaderAnswer::Acknowledged);
    EXPECT_EQ(link.sent, (Bytes{0x80, 0x02, 0x00, 0x52, 0x02, 0x90, 0x55}));

    link.sent.clear();
    link.Answer({0x00, 0x80, 0x03, 0x00, 0x3A, 0x04, 0x01, 0x1D, 0x12});
    Bytes size(2);
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::BufferSize}, size), LoaderAnswer::Data);
    EXPECT_EQ(link.sent, (Bytes{0x80, 0x01, 0x00, 0x1A, 0x8B, 0x52}));
    EXPECT_EQ(size, (Bytes{0x04, 0x01})) << "260";

    link.sent.clear();
    link.Answer({0x00, 0x80, 0x05, 0x00, 0x3A, 0x00, 0x01, 0x01, 0x01, 0x6C, 0x4F});
    Bytes version(4);
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::Version}, version), LoaderAnswer::Data);
    EXPECT_EQ(link.sent, (Bytes{0x80, 0x01, 0x00, 0x19, 0xE8, 0x62}));
    EXPECT_EQ(version, (Bytes{0x00, 0x01, 0x01, 0x01}));

    link.Answer({0x00, 0x80, 0x02, 0x00, 0x3B, 0x00, 0x60, 0xC4});
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::MassErase}, {}), LoaderAnswer::Acknowledged);
    EXPECT_TRUE(link.waiting.empty());
}

TEST_F(PacketLoader, EveryCommandsPacket)
{
    const Bytes twoBytes = {0xAA, 0xBB};
    Bytes password(32);
    for (size_t i = 0; i < password.size(); ++i)
        password[i] = static_cast<uint8_t>(0xE0 + i);
    const uint8_t rate115200[] = {0x06};
    const Bytes success = AckAndMessage(0x00);
    const struct {
        const char* name;
        LoaderRequest request;
        Bytes answer;
        Bytes core;  // the core command that must leave
        LoaderAnswer expected;
    } rows[] = {
        {"write",
         {.command = LoaderCommand::Write, .address = 0x012345, .data = twoBytes},
         success,
         {0x10, 0x45, 0x23, 0x01, 0xAA, 0xBB},
         LoaderAnswer::Acknowledged},
        {"fast write, acknowledge alone",
         {.command = LoaderCommand::Write, .address = 0x045BFE, .data = twoBytes, .unanswered = true},
         {0x00},
         {0x1B, 0xFE, 0x5B, 0x04, 0xAA, 0xBB},
         LoaderAnswer::Acknowledged},
        {"password",
         {.command = LoaderCommand::Password, .address = 0xFFE0, .data = password},
         success,
         Then({0x11}, password),
         LoaderAnswer::Acknowledged},
        {"segment erase",
         {.command = LoaderCommand::SegmentErase, .address = 0x1980},
         success,
         {0x12, 0x80, 0x19, 0x00},
         LoaderAnswer::Acknowledged},
        {"unlock info", {.command = LoaderCommand::UnlockInfo}, success, {0x13}, LoaderAnswer::Acknowledged},
        {"mass erase", {.command = LoaderCommand::MassErase}, success, {0x15}, LoaderAnswer::Acknowledged},
        {"CRC check",
         {.command = LoaderCommand::CrcCheck, .address = 0x4400, .length = 0x0100},
         Then({0x00}, Packet({0x3A, 0x34, 0x12})),
         {0x16, 0x00, 0x44, 0x00, 0x00, 0x01},
         LoaderAnswer::Data},
        {"load PC, acknowledge alone",
         {.command = LoaderCommand::LoadPC, .address = 0x10000},
         {0x00},
         {0x17, 0x00, 0x00, 0x01},
         LoaderAnswer::Acknowledged},
        {"read above 64 KB",
         {.command = LoaderCommand::Read, .address = 0x045BFE, .length = 2},
         Then({0x00}, Packet({0x3A, 0x11, 0x22})),
         {0x18, 0xFE, 0x5B, 0x04, 0x02, 0x00},
         LoaderAnswer::Data},
        {"TX BSL version",
         {.command = LoaderCommand::Version},
         Then({0x00}, Packet({0x3A, 0x00, 0x07, 0x00, 0x5F})),
         {0x19},
         LoaderAnswer::Data},
        {"TX buffer size",
         {.command = LoaderCommand::BufferSize},
         Then({0x00}, Packet({0x3A, 0x04, 0x01})),
         {0x1A},
         LoaderAnswer::Data},
        {"change baud rate 115200, acknowledge alone",
         {.command = LoaderCommand::ChangeRate, .data = rate115200},
         {0x00},
         {0x52, 0x06},
         LoaderAnswer::Acknowledged},
    };
    for (const auto& row : rows) {
        link.sent.clear();
        link.Answer(row.answer);
        Bytes into(8);
        EXPECT_EQ(flash.Exchange(row.request, into), row.expected) << row.name << ": " << link.FailureText();
        EXPECT_EQ(link.sent, Packet(row.core)) << row.name;
        EXPECT_TRUE(link.waiting.empty()) << row.name << ": every byte of the answer taken, no more waited for";
        link.waiting.clear();
    }
}

TEST_F(PacketLoader, AnswersLandInTheCallersBuffer)
{
    // The CRC check's answer: the loader's CRC of the range, low byte first.
    const Bytes memory = {0x31, 0x40, 0x00, 0x44, 0xB2, 0x40, 0x80, 0x5A};
    const uint16_t crc = BitwiseCrc(memory);
    link.Answer(Then({0x00}, Packet({0x3A, static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)})));
    Bytes answer(2);
    ASSERT_EQ(flash.Exchange({.command = LoaderCommand::CrcCheck, .address = 0x4400, .length = 8}, answer),
              LoaderAnswer::Data);
    EXPECT_EQ(static_cast<uint16_t>(answer[0] | answer[1] << 8), BslCrc16(memory));

    Bytes read(5, 0xEE);
    link.Answer(Then({0x00}, Packet({0x3A, 1, 2, 3, 4})));
    ASSERT_EQ(flash.Exchange({.command = LoaderCommand::Read, .address = 0x1C00, .length = 4}, read),
              LoaderAnswer::Data);
    EXPECT_EQ(read, (Bytes{1, 2, 3, 4, 0xEE})) << "the read's length, not one byte more";
}

TEST_F(PacketLoader, AcknowledgeErrorsAreTheLoadersRefusals)
{
    const struct {
        uint8_t ack;
        const char* text;
        int32_t kind;
        LoaderAnswer answer;
    } rows[] = {
        {0x51, "BSL acknowledge 51: header incorrect", VantorFailureRefused, LoaderAnswer::Refused},
        {0x52, "BSL acknowledge 52: checksum incorrect", VantorFailureRefused, LoaderAnswer::Refused},
        {0x53, "BSL acknowledge 53: packet size zero", VantorFailureRefused, LoaderAnswer::Refused},
        {0x54, "BSL acknowledge 54: packet size exceeds the buffer", VantorFailureRefused, LoaderAnswer::Refused},
        {0x55, "BSL acknowledge 55: unknown error", VantorFailureRefused, LoaderAnswer::Refused},
        {0x56, "BSL acknowledge 56: unknown baud rate", VantorFailureRefused, LoaderAnswer::Refused},
        // No byte the loader sends there: garbled on the line.
        {0x90, "BSL acknowledge 90: not an acknowledge byte", VantorFailureNoAnswer, LoaderAnswer::Failed},
        {0x3B, "BSL acknowledge 3B: not an acknowledge byte", VantorFailureNoAnswer, LoaderAnswer::Failed},
    };
    for (const auto& row : rows) {
        link.timeouts.clear();
        link.Answer({row.ack});
        EXPECT_EQ(flash.Exchange({.command = LoaderCommand::MassErase}, {}), row.answer) << row.text;
        EXPECT_EQ(link.FailureText(), row.text);
        EXPECT_EQ(link.FailureKind(), row.kind) << row.text;
        EXPECT_EQ(link.timeouts.size(), 1U) << row.text << ": after an error the loader sends nothing more";
    }
}

TEST_F(PacketLoader, MessagesAreTheLoadersRefusals)
{
    const struct {
        uint8_t message;
        const char* text;
    } rows[] = {
        {0x01, "BSL answered 01: write check failed"},
        {0x02, "BSL answered 02: flash fail bit set"},
        {0x03, "BSL answered 03: voltage change during program"},
        {0x04, "BSL answered 04: BSL locked"},
        {0x05, "BSL answered 05: password error"},
        {0x06, "BSL answered 06: byte write forbidden"},
        {0x07, "BSL answered 07: unknown command"},
        {0x08, "BSL answered 08: packet length exceeds the buffer"},
        {0x09, "BSL answered 09: a message it has no meaning for"},
    };
    const Bytes data = {0x3C, 0x3C, 0x3C};
    for (const auto& row : rows) {
        link.Answer(AckAndMessage(row.message));
        EXPECT_EQ(flash.Exchange({.command = LoaderCommand::Write, .address = 0x4400, .data = data}, {}),
                  LoaderAnswer::Refused)
            << row.text;
        EXPECT_EQ(link.FailureText(), row.text);
        EXPECT_EQ(link.FailureKind(), VantorFailureRefused) << row.text;
    }
    // In place of data, a refusal comes as a message too.
    link.Answer(AckAndMessage(0x04));
    Bytes read(4);
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::Read, .address = 0x4400, .length = 4}, read),
              LoaderAnswer::Refused);
    EXPECT_EQ(link.FailureText(), "BSL answered 04: BSL locked");
    EXPECT_EQ(read, Bytes(4)) << "no byte of a refusal reaches the caller";
}

TEST_F(PacketLoader, GarbledAnswersAreRefusedWithAClearText)
{
    Bytes badCrc = Then({0x00}, Packet({0x3A, 1, 2, 3, 4}));
    badCrc.back() ^= 0x01;
    Bytes changedByte = Then({0x00}, Packet({0x3A, 1, 2, 3, 4}));
    changedByte[6] ^= 0x10;
    Bytes wrongHeader = Then({0x00}, Packet({0x3A, 1, 2, 3, 4}));
    wrongHeader[1] = 0x81;
    const struct {
        const char* name;
        Bytes answer;
        std::string text;
    } rows[] = {
        {"bad CRC", badCrc,
         Format("BSL answer garbled: CRC %04X, expected %04X", BitwiseCrc({0x3A, 1, 2, 3, 4}) ^ 0x0100,
                BitwiseCrc({0x3A, 1, 2, 3, 4}))},
        {"a data byte changed", changedByte,
         Format("BSL answer garbled: CRC %04X, expected %04X", BitwiseCrc({0x3A, 1, 2, 3, 4}),
                BitwiseCrc({0x3A, 1, 0x12, 3, 4}))},
        {"wrong header", wrongHeader, "BSL answer garbled: header 81, expected 80"},
        {"length zero", {0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF}, "BSL answer garbled: length 0000"},
        {"length beyond the buffer", {0x00, 0x80, 0x05, 0x01}, "BSL answer garbled: length 0105"},
        {"too few data bytes", Then({0x00}, Packet({0x3A, 1, 2, 3})),
         "BSL answer to command 18 garbled: 3 data bytes, expected 4"},
        {"a success message where data was due", AckAndMessage(0x00),
         "BSL answer to command 18 garbled: response 3B where data was due"},
        {"another response code", Then({0x00}, Packet({0x3C, 1, 2, 3, 4})),
         "BSL answer to command 18 garbled: response 3C where data was due"},
    };
    for (const auto& row : rows) {
        link.waiting.clear();
        link.Answer(row.answer);
        Bytes read(4, 0xEE);
        EXPECT_EQ(flash.Exchange({.command = LoaderCommand::Read, .address = 0x4400, .length = 4}, read),
                  LoaderAnswer::Failed)
            << row.name;
        EXPECT_EQ(link.FailureText(), row.text) << row.name;
        EXPECT_EQ(link.FailureKind(), VantorFailureNoAnswer) << row.name;
        EXPECT_EQ(read, Bytes(4, 0xEE)) << row.name << ": nothing of a garbled answer reaches the caller";
    }

    const struct {
        const char* name;
        Bytes answer;
        const char* text;
    } cut[] = {
        {"no acknowledge", {}, "Unable to read the BSL's acknowledge\nComm receive timed-out, 0 bytes available"},
        {"nothing after the acknowledge",
         {0x00},
         "No answer from the BSL after its acknowledge\nComm receive timed-out, 0 bytes available"},
        {"cut short",
         {0x00, 0x80, 0x05, 0x00, 0x3A, 1, 2},
         "BSL answer cut short: its length tells 7 bytes more\nComm receive timed-out, 3 bytes available"},
    };
    for (const auto& row : cut) {
        link.waiting.clear();
        link.Answer(row.answer);
        Bytes read(4);
        EXPECT_EQ(flash.Exchange({.command = LoaderCommand::Read, .address = 0x4400, .length = 4}, read),
                  LoaderAnswer::Failed)
            << row.name;
        EXPECT_EQ(link.FailureText(), row.text) << row.name;
        EXPECT_EQ(link.FailureKind(), VantorFailureNoAnswer) << row.name;
    }
    // A data answer where a message was due.
    link.waiting.clear();
    link.Answer(Then({0x00}, Packet({0x3A, 0x00})));
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::UnlockInfo}, {}), LoaderAnswer::Failed);
    EXPECT_EQ(link.FailureText(), "BSL answer to command 13 garbled: response 3A of 2 bytes where a message was due");
}

TEST_F(PacketLoader, ChecksRefuseBeforeAnythingLeaves)
{
    const ProtocolLimits& limits = flash.Limits();
    EXPECT_EQ(limits.addressBits, 24U);
    EXPECT_EQ(limits.maxWriteData, 256U) << "the 260-byte buffer less the command and its address";
    EXPECT_FALSE(limits.evenWriteData);
    EXPECT_EQ(flash.CheckWriteData(255), 1) << "no even-length rule";

    const Bytes tooLong(257, 0x3C);
    const uint8_t rate[] = {0x07};
    const struct {
        const char* name;
        PacketLoaderProtocol& protocol;
        LoaderRequest request;
        const char* text;
    } rows[] = {
        {"write beyond the buffer",
         flash,
         {.command = LoaderCommand::Write, .address = 0x4400, .data = tooLong},
         "Data buffer must be 256 bytes or less, tried 0101"},
        {"address beyond 24 bits",
         flash,
         {.command = LoaderCommand::SegmentErase, .address = 0x1000000},
         "Address 1000000 lies beyond the loader's 24-bit addresses"},
        {"read across the top",
         flash,
         {.command = LoaderCommand::Read, .address = 0xFFFFFE, .length = 4},
         "Address FFFFFE+4 lies beyond the loader's 24-bit addresses"},
        {"write across the top",
         flash,
         {.command = LoaderCommand::Write, .address = 0xFFFFFF, .data = std::span(tooLong).first(2)},
         "Address FFFFFF+2 lies beyond the loader's 24-bit addresses"},
        {"read beyond the buffer",
         flash,
         {.command = LoaderCommand::Read, .address = 0x4400, .length = 257},
         "Read length must be 1 to 256 bytes, tried 0101"},
        {"a rate code the loader lacks",
         flash,
         {.command = LoaderCommand::ChangeRate, .data = rate},
         "Change baud rate needs one of the loader's rate codes"},
        {"erase check",
         flash,
         {.command = LoaderCommand::EraseCheck, .address = 0x4400, .length = 2},
         "The flash bootstrap loader (F5xx, F6xx) has no erase check command"},
        {"set memory offset",
         flash,
         {.command = LoaderCommand::SetMemoryOffset, .address = 0x10000},
         "The flash bootstrap loader (F5xx, F6xx) has no set memory offset command"},
        {"main or info erase",
         flash,
         {.command = LoaderCommand::MainOrInfoErase, .address = 0x4400},
         "The flash bootstrap loader (F5xx, F6xx) has no erase of the main or information memory command"},
        {"FRAM segment erase",
         fram,
         {.command = LoaderCommand::SegmentErase, .address = 0x4400},
         "The FRAM bootstrap loader (FR2xx, FR4xx, FR5xx, FR6xx) has no segment erase command"},
        {"FRAM info lock",
         fram,
         {.command = LoaderCommand::UnlockInfo},
         "The FRAM bootstrap loader (FR2xx, FR4xx, FR5xx, FR6xx) has no unlock info command"},
        {"FRAM buffer size",
         fram,
         {.command = LoaderCommand::BufferSize},
         "The FRAM bootstrap loader (FR2xx, FR4xx, FR5xx, FR6xx) has no TX buffer size command"},
    };
    for (const auto& row : rows) {
        Bytes into(300);
        EXPECT_EQ(row.protocol.Exchange(row.request, into), LoaderAnswer::NotSent) << row.name;
        EXPECT_EQ(link.FailureText(), row.text) << row.name;
        EXPECT_EQ(link.FailureKind(), VantorFailureUsage) << row.name;
    }
    EXPECT_TRUE(link.sent.empty()) << "refused requests send nothing";

    link.stopNext = true;
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::MassErase}, {}), LoaderAnswer::NotSent);
    EXPECT_EQ(link.FailureKind(), VantorFailureStopped);
    EXPECT_TRUE(link.sent.empty()) << "a stop comes before a packet's first byte";
}

TEST_F(PacketLoader, TheBufferSizeTheLoaderTellsSetsTheLimits)
{
    link.Answer(Then({0x00}, Packet({0x3A, 0x40, 0x00})));
    ASSERT_EQ(flash.Probe(), 1) << link.FailureText();
    EXPECT_EQ(link.sent, Packet({0x1A})) << "the probe asks the buffer size";
    EXPECT_EQ(flash.Limits().maxWriteData, 60U);
    EXPECT_EQ(flash.CheckWriteData(61), 0);
    EXPECT_EQ(link.FailureText(), "Data buffer must be 60 bytes or less, tried 003D");
    link.Answer({0x00, 0x80, 0x41, 0x00});
    Bytes read(60);
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::Read, .address = 0x4400, .length = 60}, read),
              LoaderAnswer::Failed);
    EXPECT_EQ(link.FailureText(), "BSL answer garbled: length 0041") << "no answer longer than the buffer";

    link.waiting.clear();
    link.Answer(Then({0x00}, Packet({0x3A, 0x04, 0x00})));
    Bytes size(2);
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::BufferSize}, size), LoaderAnswer::Failed);
    EXPECT_EQ(link.FailureText(), "BSL buffer size 4 holds no command");
    EXPECT_EQ(flash.Limits().maxWriteData, 60U) << "a buffer size that holds nothing is not taken";

    flash.StartSession(false);
    EXPECT_EQ(flash.Limits().maxWriteData, 256U) << "a new session starts from the family's buffer";
}

TEST_F(PacketLoader, ProbeHearsALockedLoaderAndTellsSilence)
{
    // The FRAM loader lacks TX buffer size; its version is protected, and a locked loader refuses
    // it with a message: it listens all the same.
    link.Answer(AckAndMessage(0x04));
    EXPECT_EQ(fram.Probe(), 1);
    EXPECT_EQ(link.sent, Packet({0x19}));

    fram.StartSession(true);
    EXPECT_EQ(fram.Probe(), 0);
    EXPECT_EQ(link.FailureText(),
              "Unable to read the BSL's acknowledge\nComm receive timed-out, 0 bytes available\nCheck the wiring");
    EXPECT_EQ(link.FailureKind(), VantorFailureNoAnswer);

    link.Answer({0x52});
    EXPECT_EQ(fram.Probe(), 0) << "an acknowledge error is no answer of the loader's core";
    EXPECT_EQ(link.FailureText(), "BSL acknowledge 52: checksum incorrect");
    link.Answer({});
    EXPECT_EQ(fram.Probe(), 0);
    EXPECT_EQ(link.FailureText(), "Unable to read the BSL's acknowledge\nComm receive timed-out, 0 bytes available")
        << "once the loader was heard, a silence is no wiring fault";
}

TEST_F(PacketLoader, MassEraseAndPasswordWaitAsLongAsTheErase)
{
    // The FR5xx and FR6xx send their acknowledge alone after a mass erase, late: a silence after
    // it is no failure; the FR2xx that do send a message have it read and judged.
    link.Answer({0x00});
    EXPECT_EQ(fram.Exchange({.command = LoaderCommand::MassErase}, {}), LoaderAnswer::Acknowledged);
    ASSERT_EQ(link.timeouts.size(), 2U);
    EXPECT_EQ(link.timeouts[0], FramLoaderFamily.ackTimeoutMs + FramLoaderFamily.massEraseExtraMs);
    EXPECT_EQ(link.timeouts[1], FramLoaderFamily.silentEraseMs)
        << "the silence is waited for as long as TI's scripts wait, not the whole answer time-out";
    EXPECT_EQ(FramLoaderFamily.silentEraseMs, 2000U);
    link.Answer(AckAndMessage(0x04));
    EXPECT_EQ(fram.Exchange({.command = LoaderCommand::MassErase}, {}), LoaderAnswer::Refused);
    EXPECT_EQ(link.FailureText(), "BSL answered 04: BSL locked");

    // The flash loader always answers its mass erase: a silence is a failure there.
    link.Answer({0x00});
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::MassErase}, {}), LoaderAnswer::Failed);

    // A wrong password starts a mass erase before the message comes.
    link.timeouts.clear();
    const Bytes password(32, 0xFF);
    link.Answer(AckAndMessage(0x05));
    EXPECT_EQ(flash.Exchange({.command = LoaderCommand::Password, .data = password}, {}), LoaderAnswer::Refused);
    EXPECT_EQ(link.FailureText(), "BSL answered 05: password error");
    ASSERT_FALSE(link.timeouts.empty());
    EXPECT_GE(link.timeouts.back(), Flash5xxLoaderFamily.ackTimeoutMs + Flash5xxLoaderFamily.massEraseExtraMs);

    // A FRAM part may erase itself after a wrong password without a message: the silence is waited
    // for as long as TI's scripts wait and then reported as what it is; a right one is judged.
    link.timeouts.clear();
    link.Answer({0x00});
    EXPECT_EQ(fram.Exchange({.command = LoaderCommand::Password, .data = password}, {}), LoaderAnswer::Failed);
    EXPECT_EQ(link.FailureText(),
              "No answer from the BSL after its acknowledge\nComm receive timed-out, 0 bytes available");
    ASSERT_EQ(link.timeouts.size(), 2U);
    EXPECT_EQ(link.timeouts[1], FramLoaderFamily.silentEraseMs);
    link.Answer(AckAndMessage(0x00));
    EXPECT_EQ(fram.Exchange({.command = LoaderCommand::Password, .data = password}, {}), LoaderAnswer::Acknowledged);
    EXPECT_EQ(Flash5xxLoaderFamily.silentEraseMs, 0U) << "every flash erase answers";
}

TEST(PacketLoaderFamilies, RowsHoldTheLoadersFacts)
{
    for (const LoaderFamily* family : {&Flash5xxLoaderFamily, &FramLoaderFamily}) {
        SCOPED_TRACE(family->name);
        ASSERT_NE(family->packet, nullptr);
        EXPECT_EQ(family->addressLimit, 0x1000000U);
        EXPECT_EQ(family->passwordAddress, 0xFFE0U);
        EXPECT_EQ(family->passwordSize, 32U);
        EXPECT_EQ(family->packet->bufferSize, 260U);
        ASSERT_FALSE(family->packet->rates.empty());
        EXPECT_EQ(family->packet->rates.front().baud, 9600U);
        EXPECT_EQ(family->packet->rates.front().code, 0x02);
        EXPECT_EQ(family->packet->rates.back().baud, 115200U);
        EXPECT_EQ(family->packet->rates.back().code, 0x06);
        // The device ID from the device descriptor's word at 0x1A04.
        const uint8_t descriptor[] = {0x06, 0x06, 0x12, 0x34, 0x05, 0x80, 0x10, 0x20};
        EXPECT_EQ(family->identify(std::span<const uint8_t>(descriptor)).processorType, "8005");
    }
    EXPECT_TRUE(Flash5xxLoaderFamily.packet->massEraseAnswers);
    EXPECT_FALSE(FramLoaderFamily.packet->massEraseAnswers);
    EXPECT_GT(FramLoaderFamily.massEraseExtraMs, 2000U) << "TI's own scripts wait some 2 s";
    EXPECT_EQ(RomLoaderFamily.packet, nullptr);
}

}  // namespace
}  // namespace vantor
