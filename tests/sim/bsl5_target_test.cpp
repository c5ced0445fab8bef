// The 5xx/6xx and FRxx packet loader as a host meets it on a line wired straight to the part: TI's
// example packets byte for byte, each core command, the interface layer's errors, the locked state,
// what a wrong password does in each family, and the rate change.
#include "vantor_sim/bsl5_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/bsl_host.h"
#include "vantor_sim/direct_wiring.h"

namespace vantor::sim {
namespace {

using namespace testing_support;
using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

const Bytes AckOnly{bsl5::Ack};

Bytes Core(uint8_t command, std::initializer_list<uint8_t> rest = {})
{
    Bytes core{command};
    core.insert(core.end(), rest);
    return core;
}

Bytes Addressed(uint8_t command, uint32_t address, const Bytes& rest = {})
{
    Bytes core{command, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
               static_cast<uint8_t>(address >> 16)};
    core.insert(core.end(), rest.begin(), rest.end());
    return core;
}

Bytes WithLength(uint8_t command, uint32_t address, uint16_t length)
{
    return Addressed(command, address, {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
}

// The acknowledge, then the loader's answer packet around the given core.
Bytes Answer(const Bytes& answerCore)
{
    Bytes bytes = AckOnly;
    const Bytes packet = Bsl5Packet(answerCore);
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    return bytes;
}

Bytes Message(uint8_t message)
{
    return Answer({bsl5::MessageAnswer, message});
}

Bytes Data(Bytes data)
{
    data.insert(data.begin(), bsl5::DataAnswer);
    return Answer(data);
}

Bytes Filled(std::size_t count, uint8_t value)
{
    return Bytes(count, value);
}

// The CRC check's answer over these bytes.
Bytes CrcData(const Bytes& bytes)
{
    const uint16_t crc = Bsl5Crc(bytes);
    return Data({static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
}

// A part of the named profile wired to the host, its loader running at 9600 8E1.
struct Part {
    explicit Part(std::string_view name, Duration pause = milliseconds(50))
        : device(Options(), Make(name, pause), HostStart), host(device)
    {
    }

    static DirectOptions Options()
    {
        DirectOptions options;
        options.startInLoader = true;
        return options;
    }
    std::unique_ptr<Bsl5Target> Make(std::string_view name, Duration pause)
    {
        auto made = std::make_unique<Bsl5Target>(*FindBsl5Profile(name));
        made->SetErasePause(pause);
        target = made.get();
        return made;
    }

    Bytes Send(const Bytes& core) { return host.Values(Bsl5Packet(core)); }
    Bytes Password(const Bytes& password)
    {
        Bytes core{bsl5::RxPassword};
        core.insert(core.end(), password.begin(), password.end());
        return Send(core);
    }
    Bytes Unlock() { return Password(Filled(32, 0xFF)); }

    Bsl5Target* target = nullptr;
    DirectWiring device;
    BslHost host;
};

TEST(Bsl5Packet, ChecksumCoversTheCoreCommandOnly)
{
    // TI's example packets, as SLAU319 section 3.6.3 prints them.
    const struct {
        const char* name;
        Bytes core;
        Bytes packet;
    } cases[] = {
        {"ChangeBaudRate9600", {0x52, 0x02}, {0x80, 0x02, 0x00, 0x52, 0x02, 0x90, 0x55}},
        {"TxBufferSize", {0x1A}, {0x80, 0x01, 0x00, 0x1A, 0x8B, 0x52}},
        {"TxBslVersion", {0x19}, {0x80, 0x01, 0x00, 0x19, 0xE8, 0x62}},
        {"BufferSizeAnswer", {0x3A, 0x04, 0x01}, {0x80, 0x03, 0x00, 0x3A, 0x04, 0x01, 0x1D, 0x12}},
        {"VersionAnswer", {0x3A, 0x00, 0x01, 0x01, 0x01}, {0x80, 0x05, 0x00, 0x3A, 0x00, 0x01, 0x01, 0x01, 0x6C, 0x4F}},
        {"SuccessMessage", {0x3B, 0x00}, {0x80, 0x02, 0x00, 0x3B, 0x00, 0x60, 0xC4}},
        // The password example: 16 bytes, as the F543x without the A takes it, ending in its reset
        // vector 5C00.
        {"RxPassword16Bytes",
         {0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x5C},
         {0x80, 0x11, 0x00, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x5C, 0x38, 0x4F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bsl5Packet(c.core), c.packet);
    }
    // The CRC check command's own value: CCITT with seed FFFF of "123456789" is 29B1.
    const Bytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Bsl5Crc(check), 0x29B1);
}

TEST(Bsl5Target, AnswersTisExamplePacketsWithTisBytes)
{
    Part part("F5438A");
    EXPECT_EQ(part.host.Values(Bytes{0x80, 0x01, 0x00, 0x1A, 0x8B, 0x52}),
              (Bytes{0x00, 0x80, 0x03, 0x00, 0x3A, 0x04, 0x01, 0x1D, 0x12}));
    EXPECT_EQ(part.host.Values(Bytes{0x80, 0x01, 0x00, 0x15, 0x64, 0xA3}),
              (Bytes{0x00, 0x80, 0x02, 0x00, 0x3B, 0x00, 0x60, 0xC4}));
    EXPECT_EQ(part.host.Values(Bytes{0x80, 0x02, 0x00, 0x52, 0x02, 0x90, 0x55}), AckOnly);
}

TEST(Bsl5Target, InterfaceErrorsComeInPlaceOfTheAcknowledge)
{
    Bytes good = Bsl5Packet(Core(bsl5::TxBufferSize));
    Bytes badCrc = good;
    badCrc.back() ^= 0x01;
    Bytes tooLong{0x80, 0x05, 0x01};  // 261 bytes: one more than the buffer
    const struct {
        const char* name;
        Bytes sent;
        Bytes answer;
    } cases[] = {
        {"HeaderIncorrect", {0x81}, {bsl5::HeaderIncorrect}},
        {"ChecksumIncorrect", badCrc, {bsl5::ChecksumIncorrect}},
        {"ChecksumOverTheHeaderToo", {0x80, 0x01, 0x00, 0x1A, 0xE3, 0x3C}, {bsl5::ChecksumIncorrect}},
        {"PacketSizeZero", {0x80, 0x00, 0x00}, {bsl5::PacketSizeZero}},
        {"PacketSizeExceedsBuffer", tooLong, {bsl5::PacketSizeExceedsBuffer}},
        {"UnknownBaudRate", Bsl5Packet(Core(bsl5::ChangeBaudRate, {0x09})), {bsl5::UnknownBaudRate}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Part part("F5438A");
        EXPECT_EQ(part.host.Values(c.sent), c.answer);
        // The loader is back at the start of a packet.
        EXPECT_FALSE(part.target->InFrame());
        EXPECT_EQ(part.Send(Core(bsl5::TxBufferSize)), Data({0x04, 0x01}));
    }
}

TEST(Bsl5Target, ProtectedCommandsAnswerLockedUntilThePassword)
{
    const struct {
        const char* name;
        const char* part;
        Bytes core;
        Bytes locked;    // the answer before the password
        Bytes unlocked;  // after it
        Bsl5State after;
    } cases[] = {
        {"Write", "F5438A", Addressed(bsl5::RxDataBlock, 0x5C00, {1, 2}), Message(bsl5::Locked), Message(bsl5::Success),
         Bsl5State::Loader},
        {"Read", "F5438A", WithLength(bsl5::TxDataBlock, 0x5C00, 2), Message(bsl5::Locked), Data({0xFF, 0xFF}),
         Bsl5State::Loader},
        {"EraseSegment", "F5438A", Addressed(bsl5::EraseSegment, 0x5C00), Message(bsl5::Locked), Message(bsl5::Success),
         Bsl5State::Loader},
        {"InfoLock", "F5438A", Core(bsl5::ToggleInfoLock), Message(bsl5::Locked), Message(bsl5::Success),
         Bsl5State::Loader},
        {"CrcCheck", "F5438A", WithLength(bsl5::CrcCheck, 0x5C00, 4), Message(bsl5::Locked), CrcData(Filled(4, 0xFF)),
         Bsl5State::Loader},
        {"FastWriteIsSilent", "F5438A", Addressed(bsl5::RxDataBlockFast, 0x5C00, {1, 2}), AckOnly, AckOnly,
         Bsl5State::Loader},
        {"LoadPc", "F5438A", Addressed(bsl5::LoadPc, 0x5C00), AckOnly, AckOnly, Bsl5State::Program},
        {"FramVersionIsProtected", "FR5969", Core(bsl5::TxVersion), Message(bsl5::Locked),
         Data({0x00, 0x08, 0x30, 0x70}), Bsl5State::Loader},
        {"FramCrcCheck", "FR2355", WithLength(bsl5::CrcCheck, 0x8000, 4), Message(bsl5::Locked),
         CrcData(Filled(4, 0xFF)), Bsl5State::Loader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Part part(c.part);
        EXPECT_EQ(part.Send(c.core), c.locked);
        EXPECT_EQ(part.target->State(), Bsl5State::Loader);
        EXPECT_EQ(part.target->Dump(0x5C00, 2), Filled(2, 0xFF));  // nothing written while locked
        EXPECT_EQ(part.Unlock(), Message(bsl5::Success));
        EXPECT_EQ(part.Send(c.core), c.unlocked);
        EXPECT_EQ(part.target->State(), c.after);
    }
    // Open on the flash parts: version and buffer size. The F5438A's version as SLAU319's device list
    // gives it (Rev F and later): interface 04, its Timer_A UART.
    Part flash("F5438A");
    EXPECT_EQ(flash.Send(Core(bsl5::TxVersion)), Data({0x00, 0x07, 0x05, 0x04}));
}

TEST(Bsl5Target, EachCommandDoesWhatItSays)
{
    Part part("F5438A");
    ASSERT_EQ(part.Unlock(), Message(bsl5::Success));
    // Above 64 KB, reached with the third address byte.
    EXPECT_EQ(part.Send(Addressed(bsl5::RxDataBlock, 0x12340, {0x11, 0x22, 0x33})), Message(bsl5::Success));
    EXPECT_EQ(part.Send(WithLength(bsl5::TxDataBlock, 0x12340, 3)), Data({0x11, 0x22, 0x33}));
    EXPECT_EQ(part.Send(WithLength(bsl5::CrcCheck, 0x12340, 4)), CrcData({0x11, 0x22, 0x33, 0xFF}));
    // Fast write: the acknowledge only, and the bytes are there.
    EXPECT_EQ(part.Send(Addressed(bsl5::RxDataBlockFast, 0x45BFE, {0xAB, 0xCD})), AckOnly);
    EXPECT_EQ(part.target->Dump(0x45BFE, 2), (Bytes{0xAB, 0xCD}));
    // The device ID in the descriptor, low byte first.
    EXPECT_EQ(part.Send(WithLength(bsl5::TxDataBlock, 0x1A04, 2)), Data({0x05, 0x80}));
    // A read longer than the buffer holds.
    EXPECT_EQ(part.Send(WithLength(bsl5::TxDataBlock, 0x5C00, 260)), Message(bsl5::LengthExceedsBuffer));
    EXPECT_EQ(part.Send(Core(0x14)), Message(bsl5::UnknownCommand));
    EXPECT_EQ(part.Send(Addressed(bsl5::LoadPc, 0x5C00)), AckOnly);
    EXPECT_EQ(part.target->State(), Bsl5State::Program);
    EXPECT_EQ(part.target->ProgramCounter(), 0x5C00u);
    EXPECT_EQ(part.Send(Core(bsl5::TxBufferSize)), Bytes{});
}

TEST(Bsl5Target, FlashClearsBitsUntilErasedFramTakesEveryWrite)
{
    Part flash("F5438A");
    ASSERT_EQ(flash.Unlock(), Message(bsl5::Success));
    EXPECT_EQ(flash.Send(Addressed(bsl5::RxDataBlock, 0x5C00, {0xF0})), Message(bsl5::Success));
    EXPECT_EQ(flash.Send(Addressed(bsl5::RxDataBlock, 0x5C00, {0x0F})), Message(bsl5::WriteCheckFailed));
    EXPECT_EQ(flash.target->Dump(0x5C00, 1), Bytes{0x00});
    EXPECT_EQ(flash.Send(Addressed(bsl5::EraseSegment, 0x5DFF)), Message(bsl5::Success));
    EXPECT_EQ(flash.target->Dump(0x5C00, 1), Bytes{0xFF});
    // Into the loader's own memory nothing is written.
    EXPECT_EQ(flash.Send(Addressed(bsl5::RxDataBlock, 0x1000, {0x00})), Message(bsl5::WriteCheckFailed));
    // A segment erase where there is no flash.
    EXPECT_EQ(flash.Send(Addressed(bsl5::EraseSegment, 0x1C00)), Message(bsl5::FlashFailBit));

    Part fram("FR5969");
    ASSERT_EQ(fram.Unlock(), Message(bsl5::Success));
    EXPECT_EQ(fram.Send(Addressed(bsl5::RxDataBlock, 0x4400, {0xF0})), Message(bsl5::Success));
    EXPECT_EQ(fram.Send(Addressed(bsl5::RxDataBlock, 0x4400, {0x0F})), Message(bsl5::Success));
    EXPECT_EQ(fram.target->Dump(0x4400, 1), Bytes{0x0F});
    EXPECT_EQ(fram.Send(Addressed(bsl5::EraseSegment, 0x4400)), Message(bsl5::UnknownCommand));
}

TEST(Bsl5Target, InfoSegmentAIsLockedUntilCommand13)
{
    Part part("F5438A");
    part.target->Load(0x1980, Bytes{0x12, 0x34});
    ASSERT_EQ(part.Unlock(), Message(bsl5::Success));
    EXPECT_EQ(part.Send(Addressed(bsl5::EraseSegment, 0x1980)), Message(bsl5::FlashFailBit));
    EXPECT_EQ(part.Send(Addressed(bsl5::RxDataBlock, 0x1980, {0x00})), Message(bsl5::WriteCheckFailed));
    EXPECT_EQ(part.target->Dump(0x1980, 2), (Bytes{0x12, 0x34}));
    // Segment B beside it is free.
    EXPECT_EQ(part.Send(Addressed(bsl5::EraseSegment, 0x1900)), Message(bsl5::Success));
    EXPECT_EQ(part.Send(Core(bsl5::ToggleInfoLock)), Message(bsl5::Success));
    EXPECT_EQ(part.Send(Addressed(bsl5::EraseSegment, 0x1980)), Message(bsl5::Success));
    EXPECT_EQ(part.target->Dump(0x1980, 2), (Bytes{0xFF, 0xFF}));
    // It toggles.
    EXPECT_EQ(part.Send(Core(bsl5::ToggleInfoLock)), Message(bsl5::Success));
    EXPECT_TRUE(part.target->InfoALocked());
}

// Main memory and information memory programmed, then a wrong password or a mass erase.
struct EraseCase {
    const char* name;
    const char* part;
    uint32_t main;
    bool wrongPassword;  // else mass erase
    Bytes answer;        // what the host gets, the pause included
    bool mainErased;
    bool infoErased;
};

TEST(Bsl5Target, WrongPasswordAndMassEraseAsEachFamilyDoes)
{
    const EraseCase cases[] = {
        {"F5438AWrongPassword", "F5438A", 0x5C00, true, Message(bsl5::PasswordError), true, false},
        {"F5438AMassErase", "F5438A", 0x5C00, false, Message(bsl5::Success), true, false},
        {"FR5969WrongPasswordGivesNoMessage", "FR5969", 0x4400, true, AckOnly, true, false},
        {"FR5969MassEraseGivesNoAnswer", "FR5969", 0x4400, false, AckOnly, true, false},
        {"FR2355WrongPasswordGivesNoMessage", "FR2355", 0x8000, true, AckOnly, true, true},
        {"FR2355MassEraseErasesInfo", "FR2355", 0x8000, false, Message(bsl5::Success), true, true},
        {"FR4133WrongPasswordGivesNoMessage", "FR4133", 0xC400, true, AckOnly, true, false},
        {"FR4133HasNoMassErase", "FR4133", 0xC400, false, Message(bsl5::UnknownCommand), false, false},
        {"FR5994WrongPasswordGivesNoMessage", "FR5994", 0x4000, true, AckOnly, true, false},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Part part(c.part);
        part.target->Load(c.main, Bytes{0x12});
        part.target->Load(0x1800, Bytes{0x34});
        part.target->Load(0xFFE0, Bytes{0x00});  // a programmed vector: all FF is wrong
        EXPECT_EQ(c.wrongPassword ? part.Unlock() : part.Send(Core(bsl5::MassErase)), c.answer);
        EXPECT_EQ(part.target->Dump(c.main, 1)[0], c.mainErased ? 0xFF : 0x12);
        EXPECT_EQ(part.target->Dump(0x1800, 1)[0], c.infoErased ? 0xFF : 0x34);
        EXPECT_EQ(part.target->Dump(0x1A04, 2)[1] >> 4, 0x8);  // the descriptor survives
        EXPECT_FALSE(part.target->Unlocked());
    }
}

TEST(Bsl5Target, FramPartIsSilentWhileItErases)
{
    const Duration pause = milliseconds(2000);
    Part part("FR5969", pause);
    part.target->Load(0xFFE0, Bytes{0x00});
    const TimePoint sent = part.host.Now();
    const std::vector<OutgoingByte> answer = part.host.Exchange(Bsl5Packet([] {
        Bytes core{bsl5::RxPassword};
        core.resize(33, 0xFF);
        return core;
    }()));
    ASSERT_EQ(answer.size(), 1u);  // the acknowledge, at once, and no message
    EXPECT_EQ(answer.front().value, bsl5::Ack);
    EXPECT_LT(answer.front().due - sent, pause);
    // During the pause (the host did not wait): nothing heard. After it, the erased password.
    EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), Bytes{});
    part.host.Wait(pause);
    EXPECT_EQ(part.Unlock(), Message(bsl5::Success));
    EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), Data({0x00, 0x08, 0x30, 0x70}));
    // Its mass erase is silent the same way.
    EXPECT_EQ(part.Send(Core(bsl5::MassErase)), AckOnly);
    EXPECT_EQ(part.Unlock(), Bytes{});
    part.host.Wait(pause);
    EXPECT_EQ(part.Unlock(), Message(bsl5::Success));
}

TEST(Bsl5Target, AfterTheRateChangeOnlyTheNewRateIsHeard)
{
    Part part("FR2355");
    EXPECT_EQ(part.Send(Core(bsl5::ChangeBaudRate, {0x06})), AckOnly);
    EXPECT_EQ(part.target->UartBaud(), 115200u);
    EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), Bytes{});  // still at 9600
    LineSettings line;
    line.baud = 115200;
    part.device.SetLineSettings(line, part.host.Now());
    EXPECT_EQ(part.Send(Core(bsl5::TxVersion)), Message(bsl5::Locked));
    // 8N1 at the right rate: without the parity bit the loader's UART hears other characters.
    line.parity = Parity::None;
    part.device.SetLineSettings(line, part.host.Now());
    EXPECT_NE(part.Send(Core(bsl5::TxVersion)), Message(bsl5::Locked));
}

}  // namespace
}  // namespace vantor::sim
