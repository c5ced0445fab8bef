// Our library's whole job through its exports on a device that holds an older program (start the
// loader, mass erase, the erased device's password, a file written with verify, verified again and
// read back) against loaders held to the
// rules real ones keep and answering as TI documents them. The memory itself is compared at the end:
// a loader that reaches an odd address as the word below it reads back the way it wrote, so the
// library's own verify cannot see such a shift.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bsl_board.h"
#include "last_error.h"
#include "recording_window.h"
#include "scratch_folder.h"
#include "simulated_board.h"
#include "vantor.h"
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
    target->Load(flash.first, std::vector<uint8_t>(0x10000 - flash.first, 0xA5));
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

TEST_P(LibraryJob, WritesVerifiesAndReadsBackByteExact)
{
    const Image& image = GetParam().image;
    const std::string path = dir / "image.txt";
    std::ofstream(path) << TiTxt(image);
    ASSERT_TRUE(test::UnlockErasedTargetThroughExports());
    ASSERT_EQ(WriteFile_VANTOR(path.c_str(), VantorFileTiTxt, 1), 1) << LastError();
    ASSERT_EQ(VerifyFile_VANTOR(path.c_str(), VantorFileTiTxt), 1) << LastError();
    for (const auto& [address, bytes] : image)
        EXPECT_EQ(Memory(address, bytes.size()), bytes) << "at " << std::hex << address;
    const auto& [first, bytes] = *image.begin();
    const std::string copy = dir / "copy.txt";
    ASSERT_EQ(ReadFile_VANTOR(copy.c_str(), VantorFileTiTxt, first, static_cast<uint32_t>(bytes.size())), 1)
        << LastError();
    EXPECT_EQ(VerifyFile_VANTOR(copy.c_str(), VantorFileTiTxt), 1) << LastError();
}

// All of the F149's main flash, vectors included: 61,184 bytes.
const Image WholeFlash = {{0x1100, Pattern(0x1100, 0xEF00)}};
const Image SmallImage = {{0xE000, Pattern(0xE000, 1024)}, {0xFFE0, Pattern(0xFFE0, 32)}};

INSTANTIATE_TEST_SUITE_P(
    Loaders, LibraryJob,
    ::testing::Values(
        Job{"F149WordAccessWholeFlash", "F149", {.strictWordAccess = true}, WholeFlash},
        Job{"F169EverythingAsked",
            "F169",
            {.ackWrongPassword = true, .openVersionCommand = true, .strictWordAccess = true, .strictMassErase = true},
            SmallImage},
        Job{"F413AsDocumented", "F413", {.ackWrongPassword = true, .openVersionCommand = true}, SmallImage},
        Job{"F413WordAccess", "F413", {.strictWordAccess = true}, SmallImage}),
    [](const auto& row) { return std::string(row.param.name); });

// Where the library leans on the default model's kindness; enable them once it no longer does.
// - One mass erase frame is all the library sends. The F41x needs 200 ms of erase in all (14
//   cycles at the model's flash clock, 19 at the fastest), so the old program and its vectors stay
//   and the erased device's password is refused: "SetPasswordData_VANTOR: Ack failed, returned A0".
// - A block at an odd address is sent as a frame at that address. A loader that reaches it as the
//   word below stores the block one byte lower, and the library's verify, reading back the same
//   way, passes: 0x1201 holds 0E 1B 28 35 FF where 01 0E 1B 28 35 was written.
INSTANTIATE_TEST_SUITE_P(
    DISABLED_LibraryFindings, LibraryJob,
    ::testing::Values(Job{"F413MassEraseToItsDataSheet", "F413", {.strictMassErase = true}, SmallImage},
                      Job{"F149WordAccessOddStart",
                          "F149",
                          {.strictWordAccess = true},
                          {{0x1100, Pattern(0x1100, 40)}, {0x1201, Pattern(0x1201, 5)}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantor
