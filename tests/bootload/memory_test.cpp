// Memory commands end to end: reads and their answer checks, writes with read-back over flash that
// only clears bits, segment erase, load PC, and the processor information.
#include <gtest/gtest.h>

#include "support/bsl_board.h"

namespace vantor {
namespace {

using test::BslTest;
using test::ErasedPassword;
using test::Text;

using MemoryCommands = BslTest;

// One faulty read answer each; the memory read holds 11 22 33 44 at 0x0200, so the answer is
// 80 00 04 04 11 22 33 44 with the checksum 59 9D (CKL over 80 04 11 33, CKH over 00 04 22 44).
struct ReadFaultCase {
    const char* name;
    sim::ReadFault fault;
    const char* text;
};

void PrintTo(const ReadFaultCase& row, std::ostream* os)
{
    *os << row.name;
}

class ReadAnswerFault : public BslTest, public ::testing::WithParamInterface<ReadFaultCase> {};

TEST_P(ReadAnswerFault, FailsTheReadAndHandsOverNothing)
{
    EraseAndUnlock();
    OnTarget([](sim::Msp430Target& t) { t.Load(0x0200, std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}); });
    sim::BslFaults faults;
    faults.readFault = GetParam().fault;
    faults.readFaultAt = 0;
    SetFaults(faults);
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    uint32_t received = 7;
    EXPECT_EQ(port.RxData(0x0200, buffer, 4, received), 0);
    EXPECT_EQ(port.ErrorText(), GetParam().text);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), std::vector<uint8_t>(4, 0xEE));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadAnswerFault,
    ::testing::Values(
        ReadFaultCase{"WrongHeader", sim::ReadFault::WrongHeader, "Read request failed, returned header 81"},
        ReadFaultCase{"WrongL1", sim::ReadFault::WrongL1, "Read request failed, returned size parameter L1 05"},
        ReadFaultCase{"WrongL2", sim::ReadFault::WrongL2, "Read request failed, returned size parameter L2 05"},
        ReadFaultCase{"Short", sim::ReadFault::Short, "Comm receive timed-out, 9 bytes available (00000000)"},
        // CKL inverted: 59 becomes A6.
        ReadFaultCase{"BadChecksum", sim::ReadFault::BadChecksum,
                      "Read request failed, checksum at 0200 is 9DA6, expected 9D59"},
        // 33 arrives as 32 under the checksum sent for 33: the host computes CKL 58.
        ReadFaultCase{"CorruptData", sim::ReadFault::CorruptData,
                      "Read request failed, checksum at 0200 is 9D59, expected 9D58"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MemoryCommands, ReadsThatCanNeverBeAnsweredAreRefusedUpFront)
{
    EraseAndUnlock();
    std::vector<uint8_t> buffer(2048);
    uint32_t received = 9;
    EXPECT_EQ(port.RxData(0x1000, buffer.data(), 256, received), 0);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(port.ErrorText(),
              "Read request of 0100 bytes refused, the bootloader answers at most 00FF bytes at a time");
    EXPECT_EQ(port.RxData(0x1000, buffer.data(), 2000, received), 0) << "no overrun of the answer buffer";
    EXPECT_TRUE(board.TargetBytes().empty());
    EXPECT_EQ(port.RxData(0x1000, buffer.data(), 255, received), 1) << port.ErrorText();
    EXPECT_EQ(received, 255u);
}

TEST_F(MemoryCommands, WriteOverProgrammedFlashFailsVerifyUntilErased)
{
    EraseAndUnlock();
    const std::vector<uint8_t> first = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    const std::vector<uint8_t> second = {0xF0, 0xF0, 0xF0, 0xF0, 0xFF, 0x0F, 0x0F, 0x0F};
    ASSERT_EQ(port.TxData(0x1100, first.data(), 8, 1), 1) << port.ErrorText();
    window.Clear();
    EXPECT_EQ(port.TxData(0x1100, second.data(), 8, 1), 0);
    EXPECT_EQ(port.ErrorText(), "Verify failed at address 1104") << "flash keeps the cleared bits";
    EXPECT_EQ(window.Only("text:").back(), Text(1, "Verify failed at address 1104"));

    ASSERT_EQ(port.SectorErase(0x1100), 1) << port.ErrorText();
    EXPECT_EQ(port.TxData(0x1100, second.data(), 8, 1), 1) << port.ErrorText();
    std::vector<uint8_t> stored;
    OnTarget([&](sim::Msp430Target& t) { stored = t.Dump(0x1100, 8); });
    EXPECT_EQ(stored, second);
}

TEST_F(MemoryCommands, WriteReportsAndVerifiesQuietly)
{
    EraseAndUnlock();
    const std::vector<uint8_t> data = {1, 2, 3, 4};
    ASSERT_EQ(port.TxData(0x0200, data.data(), 4, 1), 1) << port.ErrorText();
    EXPECT_EQ(window.Only("text:"),
              (std::vector<std::string>{Text(1, ""), Text(1, ""), Text(0, "Transmitting 0004 bytes to target at 0200"),
                                        Text(1, ""), Text(0, "Transmit succeeded")}));
    EXPECT_EQ(Frames(2), (std::vector<std::string>{"12@0200+4", "14@0200+4"}));
    window.Clear();
    EXPECT_EQ(port.VerifyData(0x0200, data.data(), 4), 1);
    EXPECT_TRUE(window.Only("text:").empty()) << "a verify that agrees says nothing";
}

TEST_F(MemoryCommands, ProtectedCommandsNeedThePassword)
{
    uint8_t buffer[2];
    uint32_t received = 0;
    // A read expects its data frame, so the refusal byte alone times it out.
    EXPECT_EQ(port.RxData(0x1000, buffer, 2, received), 0);
    EXPECT_EQ(port.ErrorText(), "Comm receive timed-out, 1 bytes available (00000000)");
    port.FlushComm();
    EXPECT_EQ(port.SectorErase(0x1000), 0);
    EXPECT_EQ(port.ErrorText(), "Ack failed, returned A0");
    EXPECT_EQ(port.MassErase(), 1) << "mass erase needs no password";
}

TEST_F(MemoryCommands, LoadPCAndSegmentEraseReport)
{
    EraseAndUnlock();
    // Without events to dispatch each pause is one sleep, recorded whole.
    window.window.dispatch = nullptr;
    ASSERT_EQ(port.SectorErase(0x1080), 1);
    ASSERT_EQ(port.LoadPC(0x0C00), 1) << port.ErrorText();
    EXPECT_EQ(window.Only("text:"),
              (std::vector<std::string>{Text(1, ""), Text(1, ""), Text(0, "Performing sector erase at 1080"),
                                        Text(1, ""), Text(0, "Sector at 1080 erased"), Text(1, ""), Text(1, ""),
                                        Text(0, "Loading PC at 0C00"), Text(1, ""), Text(0, "PC loaded at 0C00")}));
    EXPECT_EQ(Frames(2), (std::vector<std::string>{"16@1080+42242", "1A@0C00+0"}));
    EXPECT_EQ(time.sleeps.back(), 100) << "the input is emptied after a pause";
}

TEST_F(MemoryCommands, ProcessorTypeFollowsTheInformationBytes)
{
    const struct {
        std::vector<uint8_t> bytes;
        const char* type;
    } cases[] = {
        {{0xF1, 0x49, 0x00}, "F149"}, {{0xF1, 0x49, 0x20}, "F1492"}, {{0xF1, 0x49, 0xA0}, "F149A"},
        {{0xF1, 0x49, 0x05}, "F149"}, {{0xF4, 0x13, 0x00}, "F413"},
    };
    for (const auto& c : cases) {
        OnTarget([&](sim::Msp430Target& t) {
            t.Load(0x0FF0, c.bytes);
            t.Load(0x0FFA, std::vector<uint8_t>{0x01, 0x60});
        });
        ASSERT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
        EXPECT_EQ(port.GetProcessorType(), c.type);
        uint8_t major = 0;
        uint8_t minor = 0;
        port.GetBootloaderVersion(major, minor);
        EXPECT_EQ(major, 0x01);
        EXPECT_EQ(minor, 0x60);
    }
    ASSERT_EQ(port.PowerOff(), 1);
    EXPECT_EQ(port.GetProcessorType(), "") << "a power command forgets the target";
}

// Memory commands framed on whole words: the loaders from 1.30 on reach an odd address as the word
// below it. The byte beside the caller's is the target's own, read first, unless this session's
// mass erase left it erased and nothing has written it since.
struct WordFrame {
    const char* name;
    bool erase;  // mass erase and the erased password; else the erased password of a blank part
    std::vector<std::pair<uint16_t, uint32_t>> writes;  // address, count of 0x5A bytes
    std::vector<std::string> frames;
};

void PrintTo(const WordFrame& row, std::ostream* os)
{
    *os << row.name;
}

class WordFraming : public BslTest, public ::testing::WithParamInterface<WordFrame> {};

TEST_P(WordFraming, FillsTheOddEdgeWithWhatTheTargetHolds)
{
    if (GetParam().erase) {
        ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    }
    ASSERT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
    OnTarget([](sim::Msp430Target& t) { t.Load(0x1200, std::vector<uint8_t>{0x12, 0x34, 0x56, 0xFF}); });
    Clear();
    std::vector<uint8_t> expected;
    OnTarget([&](sim::Msp430Target& t) { expected = t.Dump(0x1200, 8); });
    for (const auto& [address, count] : GetParam().writes) {
        const std::vector<uint8_t> data(count, 0x5A);
        ASSERT_EQ(port.TxData(address, data.data(), count, 1), 1) << port.ErrorText();
        for (uint32_t i = 0; i < count; ++i)
            expected[address + i - 0x1200U] &= 0x5A;
    }
    EXPECT_EQ(Frames(GetParam().frames.size()), GetParam().frames);
    std::vector<uint8_t> stored;
    OnTarget([&](sim::Msp430Target& t) { stored = t.Dump(0x1200, 8); });
    EXPECT_EQ(stored, expected) << "only the caller's bytes change";
}

// The bytes at 0x1200 to 0x1202, loaded behind the library's back, stand for a program on a part
// that was not erased; the writes after an erase keep clear of them.
INSTANTIATE_TEST_SUITE_P(
    Writes, WordFraming,
    ::testing::Values(WordFrame{"EvenAsAsked", true, {{0x1204, 2}}, {"12@1204+2", "14@1204+2"}},
                      WordFrame{"OddEdgesOverErasedFlashNeedNoRead", true, {{0x1205, 2}}, {"12@1204+4", "14@1204+4"}},
                      WordFrame{"ByteWrittenSinceTheEraseIsRead",
                                true,
                                {{0x1204, 2}, {0x1205, 2}},
                                {"12@1204+2", "14@1204+2", "14@1204+2", "12@1204+4", "14@1204+4"}},
                      WordFrame{"WithoutAnEraseEveryEdgeIsRead",
                                false,
                                {{0x1203, 2}},
                                {"14@1202+2", "14@1204+2", "12@1202+4", "14@1202+4"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Reads go out in whole words at both ends, as writes do: a loader that reads words has no half
// word to send, and one held to it refuses an odd length.
TEST_F(MemoryCommands, ReadsWholeWordsAndHandOverTheAskedBytes)
{
    EraseAndUnlock();
    OnTarget([](sim::Msp430Target& t) { t.Load(0x1200, std::vector<uint8_t>{1, 2, 3, 4, 5, 6}); });
    uint8_t buffer[4] = {};
    uint32_t received = 0;
    ASSERT_EQ(port.RxData(0x1201, buffer, 3, received), 1) << port.ErrorText();
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), (std::vector<uint8_t>{2, 3, 4}));
    ASSERT_EQ(port.RxData(0x1202, buffer, 3, received), 1) << port.ErrorText();
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_EQ(Frames(2), (std::vector<std::string>{"14@1200+4", "14@1202+4"})) << "an odd end reads the word above";
}

}  // namespace
}  // namespace vantor
