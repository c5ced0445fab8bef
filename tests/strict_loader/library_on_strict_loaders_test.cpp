// Our library's whole job through its exports on a device that holds an older program (start the
// loader, mass erase and the erased device's password, or the device's own password and no erase;
// a file written with verify, verified again and read back) against loaders held to the rules real
// ones keep and answering as TI documents them. The memory itself is compared at the end, the
// image's bytes and the bytes beside each run: a loader that reaches an odd address as the word
// below it reads back the way it wrote, so the library's own verify cannot see such a shift.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bootload/bootload_port.h"
#include "support/bsl_board.h"
#include "support/last_error.h"
#include "support/recording_window.h"
#include "support/scratch_folder.h"
#include "support/simulated_board.h"
#include "vantor.h"
#include "vantor_additions.h"
#include "vantor_sim/msp430_target.h"

namespace vantor {
namespace {

using test::LastError;
using Image = std::map<uint16_t, std::vector<uint8_t>>;  // runs of bytes by start address

std::vector<uint8_t> Pattern(uint16_t start, std::size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((start + i * 13 + i / 251) & 0xFF);
    return bytes;
}

// The device below holds 0xA5 throughout its flash; a write without erase can only clear bits.
constexpr uint8_t OldProgram = 0xA5;

std::vector<uint8_t> OverOldProgram(std::vector<uint8_t> bytes)
{
    for (uint8_t& byte : bytes)
        byte &= OldProgram;
    return bytes;
}

std::string TiTxt(const Image& image)
{
    std::string text;
    char buf[16];
    for (const auto& [address, bytes] : image) {
        std::snprintf(buf, sizeof buf, "@%04X\n", address);
        text += buf;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::snprintf(buf, sizeof buf, "%02X%c", bytes[i], (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ');
            text += buf;
        }
    }
    return text + "q\n";
}

struct Job {
    const char* name;
    const char* profile;
    sim::LoaderOptions options;
    Image image;
    bool erase = true;  // else unlocked with the old program's password and written over it
    // The vectors erased, the rest of the old program still there: what a write stopped before
    // its last frames leaves, since the vectors come last.
    bool vectorsErased = false;
};

void PrintTo(const Job& row, std::ostream* os)
{
    *os << row.name;
}

// A device that already holds a program (vectors included), as one being programmed anew does.
std::unique_ptr<sim::Target> ProgrammedTarget(const Job& job)
{
    sim::Msp430Profile profile = *sim::FindMsp430Profile(job.profile);
    profile.options = job.options;
    auto target = std::make_unique<sim::Msp430Target>(profile);
    const sim::MemoryRegion& flash = profile.regions.back();
    target->Load(flash.first, std::vector<uint8_t>(0x10000 - flash.first, OldProgram));
    if (job.vectorsErased)
        target->Load(static_cast<uint16_t>(vantor::RomLoaderFamily.passwordAddress), std::vector<uint8_t>(32, 0xFF));
    return target;
}

class LibraryJob : public ::testing::TestWithParam<Job> {
protected:
    LibraryJob() : board({}, ProgrammedTarget(GetParam())) {}

    void SetUp() override
    {
        RegisterHWND_VANTOR(&window.window, 1124, -1);
        ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
    }

    void TearDown() override
    {
        Close_VANTOR();
        RegisterHWND_VANTOR(nullptr, 1024, 0);
    }

    std::vector<uint8_t> Memory(uint16_t address, std::size_t count)
    {
        std::vector<uint8_t> bytes;
        board.adapter.WithTarget(
            [&](sim::Target& t) { bytes = static_cast<sim::Msp430Target&>(t).Dump(address, count); });
        return bytes;
    }

    test::SkippingTime time;
    test::SimulatedBoard board;
    test::RecordingWindow window;
    test::ScratchFolder dir{"vantor-strict"};
};

bool InImage(const Image& image, uint32_t address)
{
    for (const auto& [first, bytes] : image)
        if (address >= first && address < first + bytes.size())
            return true;
    return false;
}

TEST_P(LibraryJob, WritesVerifiesAndReadsBackByteExact)
{
    const Image& image = GetParam().image;
    const std::string path = dir / "image.txt";
    std::ofstream(path) << TiTxt(image);
    if (GetParam().erase) {
        ASSERT_TRUE(test::UnlockErasedTargetThroughExports());
    } else {
        ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
        Password password;
        password.fill(OldProgram);
        ASSERT_EQ(SetPasswordData_VANTOR(password.data()), 1) << LastError();
    }
    ASSERT_EQ(WriteFile_VANTOR(path.c_str(), VantorFileTiTxt, 1), 1) << LastError();
    ASSERT_EQ(VerifyFile_VANTOR(path.c_str(), VantorFileTiTxt), 1) << LastError();
    const uint8_t untouched = GetParam().erase ? 0xFF : OldProgram;
    const uint32_t flash = sim::FindMsp430Profile(GetParam().profile)->regions.back().first;
    if (GetParam().vectorsErased) {
        const std::vector<uint8_t> all = Memory(static_cast<uint16_t>(flash), 0x10000 - flash);
        for (uint32_t address = flash; address < 0x10000; ++address) {
            if (!InImage(image, address)) {
                ASSERT_EQ(all[address - flash], 0xFF) << "the old program left at " << std::hex << address;
            }
        }
    }
    for (const auto& [address, bytes] : image) {
        EXPECT_EQ(Memory(address, bytes.size()), bytes) << "at " << std::hex << address;
        for (const uint32_t beside : {address - 1U, address + static_cast<uint32_t>(bytes.size())}) {
            if (beside >= flash && beside < 0x10000 && !InImage(image, beside)) {
                EXPECT_EQ(Memory(static_cast<uint16_t>(beside), 1), std::vector<uint8_t>{untouched})
                    << "beside the run, at " << std::hex << beside;
            }
        }
    }
    const auto& [first, bytes] = *image.begin();
    const std::string copy = dir / "copy.txt";
    ASSERT_EQ(ReadFile_VANTOR(copy.c_str(), VantorFileTiTxt, first, static_cast<uint32_t>(bytes.size())), 1)
        << LastError();
    EXPECT_EQ(VerifyFile_VANTOR(copy.c_str(), VantorFileTiTxt), 1) << LastError();
}

// All of the F149's main flash, vectors included: 61,184 bytes.
const Image WholeFlash = {{0x1100, Pattern(0x1100, 0xEF00)}};
const Image SmallImage = {{0xE000, Pattern(0xE000, 1024)}, {0xFFE0, Pattern(0xFFE0, 32)}};
// Runs with odd edges: one inside a frame, one over three frames of 128 bytes, each starting odd,
// so that the word below a frame's start was written by the frame before it.
const Image OddRuns = {{0xE101, Pattern(0xE101, 6)}, {0xE201, Pattern(0xE201, 300)}, {0xFFE0, Pattern(0xFFE0, 32)}};
const Image OddRunsOverOldProgram = {{0xE101, OverOldProgram(Pattern(0xE101, 6))},
                                     {0xE201, OverOldProgram(Pattern(0xE201, 300))}};

const Image OddLengths = {
    {0x1000, Pattern(0x1000, 0x101)}, {0x1200, Pattern(0x1200, 7)}, {0xFFE0, Pattern(0xFFE0, 32)}};
const Image OddLengthsHigh = {
    {0x8000, Pattern(0x8000, 0x101)}, {0x8200, Pattern(0x8200, 7)}, {0xFFE0, Pattern(0xFFE0, 32)}};

INSTANTIATE_TEST_SUITE_P(
    Loaders, LibraryJob,
    ::testing::Values(
        Job{"F149WordAccessWholeFlash", "F149", {.strictWordAccess = true}, WholeFlash},
        Job{"F169EverythingAsked",
            "F169",
            {.ackWrongPassword = true, .openVersionCommand = true, .strictWordAccess = true, .strictMassErase = true},
            SmallImage},
        Job{"F413AsDocumented", "F413", {.ackWrongPassword = true, .openVersionCommand = true}, SmallImage},
        Job{"F413WordAccess", "F413", {.strictWordAccess = true}, SmallImage},
        // 200 ms of mass erase in all: 14 erases at the model's flash clock.
        Job{"F413MassEraseToItsDataSheet", "F413", {.strictMassErase = true}, SmallImage},
        // The same, where only the read after the password shows it refused.
        Job{"F413EverythingAsked",
            "F413",
            {.ackWrongPassword = true, .openVersionCommand = true, .strictWordAccess = true, .strictMassErase = true},
            OddRuns},
        Job{"F149WordAccessOddStart",
            "F149",
            {.strictWordAccess = true},
            {{0x1100, Pattern(0x1100, 40)}, {0x1201, Pattern(0x1201, 5)}}},
        Job{"F413WordAccessOddRunsAfterErase", "F413", {.strictWordAccess = true}, OddRuns},
        // The erased device's password is right after one erase, but the rest is not erased yet.
        Job{"F413InterruptedProgram", "F413", {.strictMassErase = true}, SmallImage, true, true},
        Job{"F413InterruptedProgramEverythingAsked",
            "F413",
            {.ackWrongPassword = true, .openVersionCommand = true, .strictWordAccess = true, .strictMassErase = true},
            OddRuns,
            true,
            true},
        // The 1.40 loader refuses a frame that writes 0xFF over a programmed bit.
        Job{"F413WordAccessOddRunsOverAProgram", "F413", {.strictWordAccess = true}, OddRunsOverOldProgram, false},
        // Odd lengths at every step, on the loaders as TI documents them (the simulator's default),
        // which refuse a read of an odd length: a file read of 0x101 bytes from 0x1000 ends in a
        // chunk of one byte at 0x1100, and the verify of a run that ends on an odd address reads
        // 7 bytes at 0x1200.
        Job{"F149AsDocumentedOddLengths", "F149", sim::LoaderOptions::AsDocumented(), OddLengths},
        Job{"F2274AsDocumentedOddLengths", "F2274", sim::LoaderOptions::AsDocumented(), OddLengthsHigh}),
    [](const auto& row) { return std::string(row.param.name); });

// A mass erase on its own is reported done only once the flash is erased: on the F413 held to its
// data sheet that takes more than one erase, whether the erased device's password is wrong after
// the first (its vectors still programmed; with TI's acknowledge of every password only the read
// after it says so) or already right (the vectors were erased).
const sim::LoaderOptions EverythingAsked = {
    .ackWrongPassword = true, .openVersionCommand = true, .strictWordAccess = true, .strictMassErase = true};

class MassEraseOnItsOwn : public LibraryJob {
protected:
    void ExpectFlashErased()
    {
        const uint32_t flash = sim::FindMsp430Profile(GetParam().profile)->regions.back().first;
        EXPECT_EQ(Memory(static_cast<uint16_t>(flash), 0x10000 - flash), std::vector<uint8_t>(0x10000 - flash, 0xFF));
    }
};

TEST_P(MassEraseOnItsOwn, IsDoneWhenReportedDone)
{
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    ASSERT_EQ(MassEraseCompletely_VANTOR(), 1) << LastError();
    ExpectFlashErased();
    EXPECT_EQ(window.Only("text:").back(), test::Text(1, "Mass erase successful"));
    EXPECT_EQ(std::string(GetProcessorType_VANTOR()), GetParam().profile);
}

// Once a password named the part, MassErase_VANTOR itself sends the erase as often as it needs.
TEST_P(MassEraseOnItsOwn, AfterThePartIsKnownNeedsNoPasswordToBeDone)
{
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    Password password;
    password.fill(GetParam().vectorsErased ? 0xFF : OldProgram);
    ASSERT_EQ(SetPasswordData_VANTOR(password.data()), 1) << LastError();
    ASSERT_EQ(MassErase_VANTOR(), 1) << LastError();
    ExpectFlashErased();
}

INSTANTIATE_TEST_SUITE_P(Loaders, MassEraseOnItsOwn,
                         ::testing::Values(Job{"F413", "F413", EverythingAsked, {}},
                                           Job{"F413RefusingWrongPasswords", "F413", {.strictMassErase = true}, {}},
                                           Job{"F413InterruptedProgram", "F413", EverythingAsked, {}, true, true},
                                           Job{"F149", "F149", EverythingAsked, {}},
                                           Job{"F2274", "F2274", EverythingAsked, {}}),
                         [](const auto& row) { return std::string(row.param.name); });

// The device holds a program, so the erased device's password is wrong. A loader that acknowledges
// every password (as TI documents it) shows that only by refusing the read after it; the library
// says so instead of reporting a read that timed out.
class WrongPassword : public LibraryJob {};

TEST_P(WrongPassword, IsReportedAsTheLoadersRefusal)
{
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    Password erased;
    erased.fill(0xFF);
    EXPECT_EQ(SetPasswordData_VANTOR(erased.data()), 0);
    EXPECT_EQ(LastError(),
              GetParam().options.ackWrongPassword ? CBootloadPort::PasswordRefusedText : "Ack failed, returned A0");
    EXPECT_EQ(std::string(GetProcessorType_VANTOR()), "");
}

INSTANTIATE_TEST_SUITE_P(Loaders, WrongPassword,
                         ::testing::Values(Job{"F149Refuses", "F149", {}, {}},
                                           Job{"F149", "F149", {.ackWrongPassword = true}, {}},
                                           Job{"F149Loader110", "F149-1.10", {.ackWrongPassword = true}, {}},
                                           Job{"F413", "F413", {.ackWrongPassword = true}, {}},
                                           Job{"F169", "F169", {.ackWrongPassword = true}, {}},
                                           Job{"F2274", "F2274", {.ackWrongPassword = true}, {}}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor
