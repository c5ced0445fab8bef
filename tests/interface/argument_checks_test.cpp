// Calls a program can get wrong at the C boundary: NULL pointers, addresses and ranges past the
// bootstrap loader's 16 bits, sizes the loader cannot take, and image paths that are no regular
// file. Each is refused with its own text, and the unlocked target on the other end of the real
// serial line receives nothing for it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "support/bsl_board.h"
#include "support/last_error.h"
#include "support/scratch_folder.h"
#include "support/wire_frames.h"
#include "vantor.h"

namespace {

using vantor::test::LastError;
using vantor::test::ScratchFolder;
using vantor::test::SimulatedBoard;
using vantor::test::SkippingTime;

// What a call may write to, and the paths it may name.
struct Context {
    uint8_t buffer[256] = {};
    // The numeric out-parameters start at 7 rather than 0, so a call that zeroes one can be told
    // from a call that leaves it alone.
    uint32_t received = 7;
    uint32_t serial = 7;
    uint16_t version = 7;
    uint8_t major = 7;
    uint8_t minor = 7;
    int32_t count = 7;
    std::string dir;
    std::string fifo;
};

// One row of the tables below. The call has to return 0 and leave exactly the given text as the
// last error.
struct RefusedCall {
    const char* name;
    // Takes the context as an argument and captures nothing, because the rows are globals built
    // before any fixture, and with it any folder or buffer, exists.
    std::function<int(Context&)> call;
    // "{dir}" and "{fifo}" stand for the context's paths.
    std::string text;
    // An out-parameter the call must leave at 0, if any.
    uint32_t Context::*zeroed = nullptr;
};

// Test names and ctest names show the row's name, not the row's bytes.
void PrintTo(const RefusedCall& row, std::ostream* os)
{
    *os << row.name;
}

// Fills the run's own paths into an expected text, so "{fifo} is not a regular file." becomes the
// full path of the pipe followed by the same words. Text without a placeholder comes back
// unchanged.
std::string Expand(std::string text, const Context& context)
{
    // The first pair spells out its type because the braced list takes its element type from
    // there. The second pair is converted to it.
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{dir}", context.dir}, {"{fifo}", context.fifo}}) {
        // Replaces the first occurrence of each placeholder only, so a row may name each path
        // once.
        const size_t at = text.find(key);
        if (at != std::string::npos)
            text.replace(at, key.size(), value);
    }
    return text;
}

// Gives each row its own board, folder and context, with the port open and the target unlocked. A
// row therefore can't be refused merely because the port is closed or the target locked, and no
// row depends on the one before it.
class RefusedAtTheBoundary : public ::testing::TestWithParam<RefusedCall> {
protected:
    RefusedAtTheBoundary() : board({}, vantor::test::MakeMsp430()) {}

    void SetUp() override
    {
        context.dir = dir.Path().string();
        context.fifo = dir / "image.fifo";
        // Creates the pipe and leaves it without a reader or writer, which is the state the row
        // WriteFile_FifoWithoutWriter needs.
        ASSERT_EQ(::mkfifo(context.fifo.c_str(), 0600), 0);

        // Opening has to come before unlocking, as the unlocking goes through the exports too.
        // Without an open port the rows would get the "called prior to" text instead of their own.
        ASSERT_EQ(Open_VANTOR(board.Path().c_str(), 9600), 1) << LastError();
        ASSERT_TRUE(vantor::test::UnlockErasedTargetThroughExports());
        // Drops the traffic of opening and unlocking. The test counts the bytes on the wire
        // exactly, so anything left over here would fail every row.
        board.ClearRecords();
    }

    // Runs before the members are destroyed, so the port is closed while the board at its other
    // end still exists.
    void TearDown() override { Close_VANTOR(); }

    // Declared ahead of the board, so it is in place before the board is built and is destroyed
    // after it.
    SkippingTime time;
    SimulatedBoard board;
    ScratchFolder dir{"vantor-args"};
    Context context;
};

// Makes the row's call, checks the result, the text and the out-parameter, then sends one valid
// read as a marker and checks that the marker is all the target received.
TEST_P(RefusedAtTheBoundary, FailsWithItsTextAndSendsNothing)
{
    const RefusedCall& row = GetParam();
    EXPECT_EQ(row.call(context), 0);
    EXPECT_EQ(LastError(), Expand(row.text, context));
    // Rows without a pointer here make no claim about out-parameters. GetAdapterInfo_Version shows
    // the other case: the version pointer is NULL, yet the serial number must still go from 7 to
    // 0.
    if (row.zeroed != nullptr) {
        EXPECT_EQ(context.*row.zeroed, 0u);
    }

    // A read that is answered comes after everything the refused call might have sent, so the
    // simulator has seen all of it once the read returns: exactly one frame, the read's own.
    uint8_t marker[2];
    uint32_t received = 0;
    // Has to succeed, which also shows that the refusal left the port open and the target
    // unlocked. For Open_PortName this means a NULL name is refused without closing the port
    // already open.
    ASSERT_EQ(RxData_VANTOR(0x0200, marker, 2, &received), 1) << LastError();
    const std::vector<uint8_t> wire = board.ReceivedBytes();
    // One sync byte and a read frame of ten bytes make 11. Even a lone extra sync byte from the
    // refused call would raise the count.
    EXPECT_EQ(wire.size(), 11u) << "sync byte and one read frame, nothing else";
    EXPECT_EQ(vantor::test::Summaries(vantor::test::ParseWireFrames(wire)), std::vector<std::string>{"14@0200+2"});
}

// Source for the write and verify rows. It covers the 252 bytes of TxData_TooLong but not the
// 0xFFFFFFFF of VerifyData_HugeSize, which must be refused by its size before the data is touched.
const uint8_t Data[256] = {};

// Each row passes NULL for a single argument and usable values for the rest, so the text can only
// be about that argument. Functions with two pointers, such as GetAdapterInfo_VANTOR(), get a row
// for each.
const RefusedCall NullArguments[] = {
    {"Open_PortName", [](Context&) { return Open_VANTOR(nullptr, 9600); },
     "Open_VANTOR() called with a NULL port name"},
    {"GetAdapterInfo_Version", [](Context& c) { return GetAdapterInfo_VANTOR(nullptr, &c.serial); },
     "GetAdapterInfo_VANTOR() called with a NULL version", &Context::serial},
    {"GetAdapterInfo_SerialNumber", [](Context& c) { return GetAdapterInfo_VANTOR(&c.version, nullptr); },
     "GetAdapterInfo_VANTOR() called with a NULL serial number"},
    {"PollTargetSignal_Signal", [](Context&) { return PollTargetSignal_VANTOR(nullptr); },
     "PollTargetSignal_VANTOR() called with a NULL signal"},
    {"GetPasswordData_Buffer", [](Context& c) { return GetPasswordData_VANTOR(nullptr, 32, &c.count); },
     "GetPasswordData_VANTOR() called with a NULL buffer"},
    {"RxData_Buffer", [](Context& c) { return RxData_VANTOR(0x0200, nullptr, 2, &c.received); },
     "RxData_VANTOR() called with a NULL buffer", &Context::received},
    {"TxData_Data", [](Context&) { return TxData_VANTOR(0x0200, nullptr, 2, 1); },
     "TxData_VANTOR() called with a NULL data buffer"},
    {"VerifyData_Data", [](Context&) { return VerifyData_VANTOR(0x0200, nullptr, 2); },
     "VerifyData_VANTOR() called with a NULL data buffer"},
    {"GetBootloaderVersion_Major", [](Context& c) { return GetBootloaderVersion_VANTOR(nullptr, &c.minor); },
     "GetBootloaderVersion_VANTOR() called with a NULL major version"},
    {"GetBootloaderVersion_Minor", [](Context& c) { return GetBootloaderVersion_VANTOR(&c.major, nullptr); },
     "GetBootloaderVersion_VANTOR() called with a NULL minor version"},
    {"WriteFile_Path", [](Context&) { return WriteFile_VANTOR(nullptr, VantorFileTiTxt, 1); },
     "WriteFile_VANTOR() called with a NULL path"},
    {"VerifyFile_Path", [](Context&) { return VerifyFile_VANTOR(nullptr, VantorFileTiTxt); },
     "VerifyFile_VANTOR() called with a NULL path"},
    {"ReadFile_Path", [](Context&) { return ReadFile_VANTOR(nullptr, VantorFileTiTxt, 0x1000, 2); },
     "ReadFile_VANTOR() called with a NULL path"},
    {"SetPatchFile_Path", [](Context&) { return SetPatchFile_VANTOR(nullptr); },
     "SetPatchFile_VANTOR() called with a NULL path"},
    {"SetPasswordData_Password", [](Context&) { return SetPasswordData_VANTOR(nullptr); },
     "SetPasswordData_VANTOR() called with a NULL password"},
    {"SetPasswordFile_Path", [](Context&) { return SetPasswordFile_VANTOR(nullptr, VantorFileTiTxt); },
     "SetPasswordFile_VANTOR() called with a NULL path"},
};

// Sizes and addresses appear in the texts as hex with at least four digits, so 252 reads 00FC. A
// range may end at FFFF itself: 4 bytes at FFFE would reach 10001 and are refused. In
// VerifyData_HugeSize a 32-bit sum of 1000 and FFFFFFFF would wrap to 0FFF and look valid, so the
// size has to be judged on its own.
const RefusedCall OutOfRange[] = {
    {"TxData_AddressPastFFFF", [](Context&) { return TxData_VANTOR(0x10200, Data, 2, 0); },
     "Unable to write 0002 bytes at 10200: the range runs past FFFF"},
    {"TxData_RangePastFFFF", [](Context&) { return TxData_VANTOR(0xFFFE, Data, 4, 0); },
     "Unable to write 0004 bytes at FFFE: the range runs past FFFF"},
    {"TxData_TooLong", [](Context&) { return TxData_VANTOR(0x1000, Data, 252, 1); },
     "Data buffer must 250 bytes or less, tried 00FC"},
    {"TxData_Odd", [](Context&) { return TxData_VANTOR(0x1000, Data, 3, 1); },
     "Data buffer must contain an even number of bytes, tried 0003"},
    {"RxData_AddressPastFFFF", [](Context& c) { return RxData_VANTOR(0x10000, c.buffer, 2, &c.received); },
     "Unable to read 0002 bytes at 10000: the range runs past FFFF", &Context::received},
    {"RxData_RangePastFFFF", [](Context& c) { return RxData_VANTOR(0xFFFF, c.buffer, 2, &c.received); },
     "Unable to read 0002 bytes at FFFF: the range runs past FFFF", &Context::received},
    {"RxData_TooLong", [](Context& c) { return RxData_VANTOR(0x1000, c.buffer, 256, &c.received); },
     "Read request of 0100 bytes refused, the bootloader answers at most 00FF bytes at a time", &Context::received},
    {"VerifyData_HugeSize", [](Context&) { return VerifyData_VANTOR(0x1000, Data, 0xFFFFFFFF); },
     "Verify request of FFFFFFFF bytes refused, the bootloader answers at most 00FF bytes at a time"},
    {"VerifyData_RangePastFFFF", [](Context&) { return VerifyData_VANTOR(0xFFF0, Data, 0x20); },
     "Unable to verify 0020 bytes at FFF0: the range runs past FFFF"},
    {"SectorErase_AddressPastFFFF", [](Context&) { return SectorErase_VANTOR(0xFFFFFFFF); },
     "Unable to erase the segment at FFFFFFFF: the address lies past FFFF"},
    {"LoadPC_AddressPastFFFF", [](Context&) { return LoadPC_VANTOR(0x10000); },
     "Unable to load PC at 10000: the address lies past FFFF"},
    {"ReadFile_AddressPastFFFF",
     [](Context& c) { return ReadFile_VANTOR((c.dir + "/r.txt").c_str(), VantorFileTiTxt, 0x10000, 0); },
     "Unable to read 0000 bytes at 10000: the range runs past FFFF"},
};

// A directory gets a different text from a device or pipe. /dev/zero never reaches an end, so a
// loader that simply read until end of file would not return.
const RefusedCall NoRegularFile[] = {
    {"WriteFile_Directory", [](Context& c) { return WriteFile_VANTOR(c.dir.c_str(), VantorFileTiTxt, 1); },
     "Access to {dir} was denied."},
    {"WriteFile_DevZero", [](Context&) { return WriteFile_VANTOR("/dev/zero", VantorFileTiTxt, 1); },
     "/dev/zero is not a regular file."},
    // No process writes to it: opening it the ordinary way would wait for a writer for ever.
    {"WriteFile_FifoWithoutWriter", [](Context& c) { return WriteFile_VANTOR(c.fifo.c_str(), VantorFileIntelHex, 1); },
     "{fifo} is not a regular file."},
    {"SetPasswordFile_DevZero", [](Context&) { return SetPasswordFile_VANTOR("/dev/zero", VantorFileIntelHex); },
     "/dev/zero is not a regular file."},
};

// GoogleTest appends this to the test's name, so a row's name may hold only letters, digits and
// underscores and must be unique within its table.
std::string RowName(const ::testing::TestParamInfo<RefusedCall>& info)
{
    return info.param.name;
}

// The first argument becomes the prefix of the test names and must differ between the three
// tables, since they share one fixture.
INSTANTIATE_TEST_SUITE_P(NullArgument, RefusedAtTheBoundary, ::testing::ValuesIn(NullArguments), RowName);
INSTANTIATE_TEST_SUITE_P(OutOfRange, RefusedAtTheBoundary, ::testing::ValuesIn(OutOfRange), RowName);
INSTANTIATE_TEST_SUITE_P(NoRegularFile, RefusedAtTheBoundary, ::testing::ValuesIn(NoRegularFile), RowName);

// Uses no fixture and opens nothing, so it relies on the tests before it having closed their port.
// Both faults are present in the first call, and the closed port must win.
TEST(RefusedBeforeOpen, AMissingPortIsReportedBeforeAMissingArgument)
{
    uint32_t received = 7;
    EXPECT_EQ(RxData_VANTOR(0x0200, nullptr, 2, &received), 0);
    EXPECT_EQ(LastError(), "RxData_VANTOR() called prior to Open_VANTOR()");
    EXPECT_EQ(received, 0u) << "zeroed before either check";
    EXPECT_EQ(SetPasswordData_VANTOR(nullptr), 0);
    EXPECT_EQ(LastError(), "SetPasswordData_VANTOR() called prior to Open_VANTOR()");
    // Opening needs no open port beforehand, so here the NULL argument itself is reported.
    EXPECT_EQ(Open_VANTOR(nullptr, 9600), 0);
    EXPECT_EQ(LastError(), "Open_VANTOR() called with a NULL port name");
    EXPECT_EQ(IsOpen_VANTOR(), 0);
}

}  // namespace
