// Bootstrap loader frames end to end: the bytes of a frame, sequence numbers, length limits,
// acknowledges and refusals, mass erase and the password frame.
#include <gtest/gtest.h>

#include "support/bsl_board.h"

namespace vantor {
namespace {

using test::BslTest;
using test::Dot;
using test::ErasedPassword;
using test::Text;

using BootloaderFrames = BslTest;

TEST_F(BootloaderFrames, MassEraseSendsThePublishedFrameAndReports)
{
    ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    EXPECT_EQ(board.TargetBytes(11),
              (std::vector<uint8_t>{0x80, 0x80, 0x18, 0x04, 0x04, 0x00, 0xFF, 0x06, 0xA5, 0x7D, 0xB9}));
    const std::vector<std::string> expected = {
        Text(1, ""), Text(1, ""), Text(0, "Performing mass erase"), Dot, Dot,
        Dot,         Text(1, ""), Text(1, "Mass erase successful"),
    };
    EXPECT_EQ(window.events, expected) << "sync, header and checksum are one write each";
}

TEST_F(BootloaderFrames, SequenceNumbersRunThroughSixteenHeadersAndRestart)
{
    for (int i = 0; i < 17; ++i)
        ASSERT_EQ(port.MassErase(), 1) << i;
    std::vector<uint8_t> headers;
    const auto bytes = board.TargetBytes(17 * 11);
    for (size_t i = 1; i < bytes.size(); i += 11)
        headers.push_back(bytes[i]);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 17; ++i)
        expected.push_back(static_cast<uint8_t>(0x80 | (i % 16)));
    EXPECT_EQ(headers, expected);

    ASSERT_EQ(port.InitializeTarget(1), 1);
    Clear();
    ASSERT_EQ(port.MassErase(), 1);
    EXPECT_EQ(board.TargetBytes(11)[1], 0x80) << "a new bootloader session starts at 0";
}

TEST_F(BootloaderFrames, DataLengthsAreCheckedBeforeAnythingIsSent)
{
    EraseAndUnlock();
    const std::vector<uint8_t> data(251, 0x3C);
    EXPECT_EQ(port.TxData(0x0220, data.data(), 251, 0), 0);
    EXPECT_EQ(port.ErrorText(), "Data buffer must 250 bytes or less, tried 00FB");
    EXPECT_EQ(port.TxData(0x0220, data.data(), 249, 0), 0);
    EXPECT_EQ(port.ErrorText(), "Data buffer must contain an even number of bytes, tried 00F9");
    EXPECT_EQ(port.TxData(0x0220, data.data(), 3, 0), 0);
    EXPECT_TRUE(board.TargetBytes().empty()) << "refused frames send nothing";
    EXPECT_EQ(port.TxData(0x0220, data.data(), 250, 1), 1) << port.ErrorText();
    EXPECT_EQ(Frames(2), (std::vector<std::string>{"12@0220+250", "14@0220+250"}));
}

TEST_F(BootloaderFrames, PasswordUnlocksAndReportsTheTarget)
{
    ASSERT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
    const std::vector<std::string> expected = {
        Text(1, ""),
        Text(1, ""),
        Text(0, "Setting password"),
        Dot,
        Dot,
        Dot,
        Dot,
        Text(1, ""),
        Text(0, "Reading processor information"),
        Dot,
        Dot,
        Dot,
        Text(1, ""),
        Text(1, "Set password successful"),
    };
    EXPECT_EQ(window.events, expected);
    EXPECT_EQ(Frames(2), (std::vector<std::string>{"10@FFE0+32", "14@0FF0+16"}));
    EXPECT_EQ(port.GetProcessorType(), "F149");
    uint8_t major = 0;
    uint8_t minor = 0;
    port.GetBootloaderVersion(major, minor);
    EXPECT_GT(major * 256 + minor, 0x0110);
    uint8_t stored[32];
    int32_t count = 0;
    EXPECT_EQ(port.GetPasswordData(stored, 32, count), 1);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(stored[0], 0xFF);
}

// The texts for a loader that refuses a wrong password outright: the kinder model.
TEST_F(BootloaderFrames, WrongPasswordIsRefusedAndLeavesTheStoredOne)
{
    OnTarget([](sim::Msp430Target& target) {
        target.SetOptions(sim::LoaderOptions::Lenient());
        target.Load(0xFFE0, std::vector<uint8_t>(32, 0x12));
    });
    Password wrong;
    wrong.fill(0x34);
    EXPECT_EQ(port.SetPassword(wrong), 0);
    EXPECT_EQ(port.ErrorText(), "Ack failed, returned A0");
    EXPECT_EQ(window.Only("text:").back(), Text(1, "Set password acknowledge failed"));
    EXPECT_EQ(port.StoredPassword(), ErasedPassword());
    EXPECT_EQ(port.GetProcessorType(), "") << "nothing learned from a refused password";

    Password right;
    right.fill(0x12);
    EXPECT_EQ(port.SetPassword(right), 1) << port.ErrorText();
    EXPECT_EQ(port.StoredPassword(), right);
}

TEST_F(BootloaderFrames, PasswordBufferMustHoldThirtyTwoBytes)
{
    uint8_t buffer[32];
    int32_t count = 5;
    EXPECT_EQ(port.GetPasswordData(buffer, 31, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(port.ErrorText(), "Insufficient password buffer size");
    EXPECT_EQ(port.GetPasswordData(buffer, 32, count), 1);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(buffer[31], 0xFF) << "reset by starting the bootloader";
}

TEST_F(BootloaderFrames, FaultsGiveTheirTexts)
{
    struct Case {
        const char* name;
        std::function<void(sim::BslFaults&, uint64_t nextFrame)> fault;
        const char* text;
    };
    const Case cases[] = {
        {"refused frame",
         [](sim::BslFaults& f, uint64_t next) {
             f.refuseFrame = next;
             f.refuseByte = 0xA0;
         },
         "Ack failed, returned A0"},
        {"other answer byte",
         [](sim::BslFaults& f, uint64_t next) {
             f.refuseFrame = next;
             f.refuseByte = 0x55;
         },
         "Ack failed, returned 55"},
        {"wrong sync answer",
         [](sim::BslFaults& f, uint64_t) {
             f.wrongSync = 1;
             f.syncByte = 0xFF;
         },
         "Ack failed, returned FF"},
        {"silent", [](sim::BslFaults& f, uint64_t) { f.silent = true; },
         "Unable to read ack\nComm receive timed-out, 0 bytes available (00000000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(port.InitializeTarget(1), 1);
        sim::BslFaults faults;
        c.fault(faults, FramesSoFar() + 1);
        if (faults.wrongSync != 0) {
            uint64_t syncs = 0;
            OnTarget([&](sim::Msp430Target& t) { syncs = t.Statistics().syncs; });
            faults.wrongSync = syncs + 1;
        }
        SetFaults(faults);
        EXPECT_EQ(port.MassErase(), 0);
        EXPECT_EQ(port.ErrorText(), c.text);
        EXPECT_EQ(window.Only("text:").back(), Text(1, "Mass erase failed"));
        SetFaults({});
    }
}

// A part whose data sheet asks for a cumulative mass erase time (the F41x: 200 ms, 14 erases at
// the model's flash clock) keeps its old program after one erase, so the erased device's password
// is refused. Only then, and only right after an erase, is the erase repeated to the data sheet's
// worst case of 19, and the password sent again.
class CumulativeMassErase : public BslTest {
protected:
    CumulativeMassErase() : BslTest("F413") {}

    void SetUp() override
    {
        OnTarget([](sim::Msp430Target& t) {
            t.SetOptions({.strictMassErase = true});
            t.Load(0xE000, std::vector<uint8_t>(0x2000, 0xA5));
        });
        BslTest::SetUp();
    }
};

TEST_F(CumulativeMassErase, IsCompletedWhenTheErasedPasswordIsRefusedRightAfterAnErase)
{
    ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    ASSERT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
    std::vector<std::string> expected = {"18@FF00+42246", "10@FFE0+32"};
    expected.insert(expected.end(), 18, "18@FF00+42246");
    expected.insert(expected.end(), {"10@FFE0+32", "14@0FF0+16"});
    EXPECT_EQ(Frames(expected.size()), expected);
    EXPECT_EQ(port.GetProcessorType(), "F413");
}

// Vectors erased and the rest programmed, as a write stopped before its last frames leaves it: the
// erased password is taken after one erase, and the processor information names a part that needs
// more. The erase is completed then, before anything else is sent, with the loader still unlocked.
TEST_F(CumulativeMassErase, IsCompletedWhenTheErasedPasswordIsTakenTooEarly)
{
    OnTarget([](sim::Msp430Target& t) { t.Load(0xFFE0, std::vector<uint8_t>(32, 0xFF)); });
    ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    ASSERT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
    std::vector<std::string> expected = {"18@FF00+42246", "10@FFE0+32", "14@0FF0+16"};
    expected.insert(expected.end(), 18, "18@FF00+42246");
    EXPECT_EQ(Frames(expected.size()), expected);
    std::vector<uint8_t> flash;
    OnTarget([&](sim::Msp430Target& t) { flash = t.Dump(0xE000, 0x2000); });
    EXPECT_EQ(flash, std::vector<uint8_t>(0x2000, 0xFF));
}

TEST_F(CumulativeMassErase, IsNotRepeatedForAPasswordRefusedLater)
{
    ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    ASSERT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
    // A program written since: its vectors make the erased password wrong, and it stays.
    const std::vector<uint8_t> vectors(32, 0x12);
    ASSERT_EQ(port.TxData(0xFFE0, vectors.data(), 32, 0), 1) << port.ErrorText();
    Clear();
    EXPECT_EQ(port.SetPassword(ErasedPassword()), 0);
    EXPECT_EQ(port.ErrorText(), "Ack failed, returned A0");
    EXPECT_EQ(Frames(1), std::vector<std::string>{"10@FFE0+32"});
    // A new erase is completed anew.
    ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    EXPECT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
    std::vector<uint8_t> stored;
    OnTarget([&](sim::Msp430Target& t) { stored = t.Dump(0xFFE0, 32); });
    EXPECT_EQ(stored, std::vector<uint8_t>(32, 0xFF));
}

TEST_F(BootloaderFrames, ErasedPasswordAfterAnEraseOnAPartThatNeedsOneIsSentOnce)
{
    ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    ASSERT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
    EXPECT_EQ(Frames(3), (std::vector<std::string>{"18@FF00+42246", "10@FFE0+32", "14@0FF0+16"}));
}

}  // namespace
}  // namespace vantor
