// The loader family chosen through the exports: the same 31 functions start the 5xx/6xx flash
// loader and the FRxx FRAM loader through direct wiring, unlock them, write, read back and erase
// their memory, and show the loader's own refusals. The simulated targets are served as network
// serial ports (RFC 2217, which carries DTR and RTS) and reached through the real serial port
// class; the simulator's record shows what reached the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "packet_board.h"
#include "support/last_error.h"
#include "support/recording_window.h"
#include "vantor.h"
#include "vantor_additions.h"
#include "vantor_loader.h"
#include "vantor_sim/bsl5_profile.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/rfc2217_server.h"
#include "vantor_wiring.h"

namespace {

using vantor::sim::Bsl5State;
using vantor::sim::TargetMode;
using vantor::test::Erased;
using vantor::test::LastError;
using vantor::test::PacketBoard;
using vantor::test::Password;
using vantor::test::Pattern;
using vantor::test::Programmed;

// The part, the family the library is set to, where its main memory takes a block, and what a
// wrong password leaves as the last error.
struct Part {
    const char* name;
    int32_t family;
    const char* processorType;  // the device ID of the part's device descriptor
    uint32_t blockAddress;      // the first main memory address (flash from 5C00 on the F5438A: RAM below)
    const char* wrongPasswordText;
    int32_t wrongPasswordKind;
};

const Part Parts[] = {
    // SLAU319 3.6.2.2: the flash loader erases the code flash and answers "password error".
    {"F5438A", VantorLoaderFamilyFlash5xx, "8005", 0x5C00, "BSL answered 05: password error", VantorFailureRefused},
    // The FR5xx loader erases itself and sends no message at all (the simulator follows TI's own
    // scripts, which wait through the silence); nothing is made of the silence but what it is.
    {"FR5969", VantorLoaderFamilyFram, "8169", 0x4400,
     "No answer from the BSL after its acknowledge\nComm receive timed-out, 0 bytes available (00000000)",
     VantorFailureNoAnswer},
};

class PacketLoader : public ::testing::TestWithParam<Part> {};

TEST_P(PacketLoader, EntersUnlocksWritesReadsBackAndMassErases)
{
    const Part& part = GetParam();
    PacketBoard board(part.name, part.family);
    ASSERT_TRUE(board.started);
    ASSERT_EQ(board.familySet, 1) << LastError();
    ASSERT_EQ(board.opened, 1) << LastError();
    int32_t chosen = -1;
    ASSERT_EQ(GetLoaderFamily_VANTOR(&chosen), 1);
    EXPECT_EQ(chosen, part.family);

    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    EXPECT_EQ(board.device.Mode(), TargetMode::Bootloader);
    EXPECT_EQ(board.Target().State(), Bsl5State::Loader);

    const Password erased = Erased();
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    EXPECT_TRUE(board.Target().Unlocked());
    EXPECT_STREQ(GetProcessorType_VANTOR(), part.processorType);
    EXPECT_EQ(IsPatchRequired_VANTOR(), 0) << "the packet loaders never take the patch";

    const std::vector<uint8_t> block = Pattern(256);
    ASSERT_EQ(TxData_VANTOR(part.blockAddress, block.data(), static_cast<uint32_t>(block.size()), 1), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(part.blockAddress, block.size()), block);
    std::vector<uint8_t> read(block.size(), 0);
    uint32_t received = 0;
    ASSERT_EQ(RxData_VANTOR(part.blockAddress, read.data(), static_cast<uint32_t>(read.size()), &received), 1)
        << LastError();
    EXPECT_EQ(received, block.size());
    EXPECT_EQ(read, block);
    ASSERT_EQ(VerifyData_VANTOR(part.blockAddress, block.data(), static_cast<uint32_t>(block.size())), 1)
        << LastError();

    const uint64_t erasesBefore = board.Target().Statistics().massErases;
    ASSERT_EQ(MassErase_VANTOR(), 1) << LastError();
    EXPECT_EQ(board.Target().Statistics().massErases, erasesBefore + 1);
    EXPECT_EQ(board.Target().Dump(part.blockAddress, block.size()), std::vector<uint8_t>(block.size(), 0xFF));
}

// The wrong password: the loader's own answer, the loader stays locked; the part has erased its
// program, so the erased password then unlocks it (TI's production flow for a programmed part).
TEST_P(PacketLoader, WrongPasswordGivesTheLoadersAnswerAndErasesThePart)
{
    const Part& part = GetParam();
    PacketBoard board(part.name, part.family);
    ASSERT_EQ(board.opened, 1) << LastError();
    // A programmed part: its vectors are not the erased password, its program is in main memory.
    const std::vector<uint8_t> program = Pattern(64);
    ASSERT_TRUE(Programmed(board, part.blockAddress, program));
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();

    const Password erased = Erased();
    EXPECT_EQ(SetPasswordData_VANTOR(erased.data()), 0);
    EXPECT_EQ(LastError(), part.wrongPasswordText);
    EXPECT_EQ(GetLastErrorKind_VANTOR(), part.wrongPasswordKind);
    EXPECT_FALSE(board.Target().Unlocked());

    // Read without the password: the loader says it is locked, and the bytes asked for are not
    // made up.
    std::vector<uint8_t> read(16, 0x5A);
    uint32_t received = 0;
    EXPECT_EQ(RxData_VANTOR(0x4400, read.data(), static_cast<uint32_t>(read.size()), &received), 0);
    EXPECT_EQ(LastError(), "BSL answered 04: BSL locked") << "the loader's text";
    EXPECT_EQ(GetLastErrorKind_VANTOR(), VantorFailureRefused);
    EXPECT_EQ(read, std::vector<uint8_t>(16, 0x5A));

    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    EXPECT_TRUE(board.Target().Unlocked());
    std::vector<uint8_t> after(program.size(), 0);
    ASSERT_EQ(RxData_VANTOR(part.blockAddress, after.data(), static_cast<uint32_t>(after.size()), &received), 1)
        << LastError();
    EXPECT_EQ(after, std::vector<uint8_t>(program.size(), 0xFF)) << "the wrong password erased the program";
}

INSTANTIATE_TEST_SUITE_P(Parts, PacketLoader, ::testing::ValuesIn(Parts),
                         [](const auto& row) { return std::string(row.param.name); });

// The choice reaches a port that is open already: the ROM loader's password frame means nothing to
// a packet loader, the same call after the choice unlocks it.
TEST(LoaderFamilyChoice, TakesEffectOnTheOpenPort)
{
    PacketBoard board("F5438A", VantorLoaderFamilyRom);
    ASSERT_EQ(board.opened, 1) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    const Password erased = Erased();
    EXPECT_EQ(SetPasswordData_VANTOR(erased.data()), 0);
    EXPECT_FALSE(board.Target().Unlocked());

    ASSERT_EQ(SetLoaderFamily_VANTOR(VantorLoaderFamilyFlash5xx), 1) << LastError();
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    EXPECT_TRUE(board.Target().Unlocked());
    EXPECT_STREQ(GetProcessorType_VANTOR(), "8005");
}

// What does not carry over to the packet loaders is refused before a byte or a line change
// reaches the target.
TEST(PacketLoaderRefusals, PatchAndAdapterAreRefusedWithNothingSent)
{
    {
        PacketBoard board("FR5969", VantorLoaderFamilyFram);
        ASSERT_EQ(board.opened, 1) << LastError();
        EXPECT_EQ(SetPatchFile_VANTOR("/nonexistent/patch.txt"), 0);
        EXPECT_EQ(LastError(), "The FRAM bootstrap loader (FR2xx, FR4xx, FR5xx, FR6xx) needs no patch: patch file "
                               "not taken");
        EXPECT_EQ(GetLastErrorKind_VANTOR(), VantorFailureUsage);
        EXPECT_EQ(board.BytesOnTheWire(), 0u);
    }
    {
        PacketBoard board("F5438A", VantorLoaderFamilyFlash5xx, VantorWiringAdapter);
        ASSERT_EQ(board.opened, 1) << LastError();
        const struct {
            const char* name;
            int (*call)();
            const char* action;
        } cases[] = {
            {"PowerOn", [] { return PowerOn_VANTOR(); }, "supply switch"},
            {"PowerOff", [] { return PowerOff_VANTOR(); }, "supply switch"},
            {"InitializeTarget", [] { return InitializeTarget_VANTOR(1); }, "loader start"},
            {"ResetTarget", [] { return ResetTarget_VANTOR(); }, "reset"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.call(), 0);
            EXPECT_EQ(LastError(), std::string("The flash bootstrap loader (F5xx, F6xx) is reached through direct "
                                               "wiring only: the bootloader adapter's ") +
                                       c.action + " is the ROM loader's; nothing sent");
            EXPECT_EQ(GetLastErrorKind_VANTOR(), VantorFailureUsage);
        }
        EXPECT_EQ(board.BytesOnTheWire(), 0u);
        EXPECT_NE(board.Target().State(), Bsl5State::Loader);
    }
}

TEST(LoaderFamilyChoice, UnknownIsRefusedAndTheChoiceKept)
{
    ASSERT_EQ(SetLoaderFamily_VANTOR(VantorLoaderFamilyFram), 1);
    const struct {
        const char* name;
        int32_t family;
        const char* text;
    } cases[] = {
        {"Unknown", 7, "SetLoaderFamily_VANTOR() called with an unknown loader family 7"},
        {"Negative", -1, "SetLoaderFamily_VANTOR() called with an unknown loader family -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetLoaderFamily_VANTOR(c.family), 0);
        EXPECT_EQ(LastError(), c.text);
        EXPECT_EQ(GetLastErrorKind_VANTOR(), VantorFailureUsage);
        int32_t chosen = -1;
        ASSERT_EQ(GetLoaderFamily_VANTOR(&chosen), 1);
        EXPECT_EQ(chosen, VantorLoaderFamilyFram);
    }
    EXPECT_EQ(GetLoaderFamily_VANTOR(nullptr), 0);
    EXPECT_EQ(LastError(), "GetLoaderFamily_VANTOR() called with a NULL family");
    ASSERT_EQ(SetLoaderFamily_VANTOR(VantorLoaderFamilyRom), 1);
    int32_t chosen = -1;
    ASSERT_EQ(GetLoaderFamily_VANTOR(&chosen), 1);
    EXPECT_EQ(chosen, VantorLoaderFamilyRom);
}

}  // namespace
