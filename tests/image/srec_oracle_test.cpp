// Round trips against srec_cat, an independent reader and writer of both formats: what it writes
// we must read byte for byte, and what we write it must read byte for byte. Each format and image
// is a test of its own ("TiTxt_Holes"), so one failing row hides none of the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "image/image_test_support.h"
#include "image/intel_hex_file.h"
#include "image/text_hex_file.h"
#include "support/oracles.h"

namespace vantor {
namespace {

using test::Flatten;
using test::Memory;
using test::ReadWholeFile;
using test::ScratchFolder;
using test::WriteWholeFile;

#ifdef _WIN32
// No srec_cat to ask: the Linux one, started from a Windows process under Wine, gets neither the
// pipe for its output nor a way to report its exit status. The rows skip (see SetUp).
constexpr const char* SrecCat = "";
#elif defined(VANTOR_SREC_CAT)
constexpr const char* SrecCat = VANTOR_SREC_CAT;
#else
constexpr const char* SrecCat = "";  // not found when CMake configured the build
#endif

struct Span {
    uint32_t address;
    uint32_t count;
    int seed;  // runs with equal seeds agree where they overlap
};

uint8_t ValueAt(uint32_t address, int seed)
{
    return static_cast<uint8_t>(address * 7 + (address >> 8) * 3 + static_cast<uint32_t>(seed) * 101);
}

struct Image {
    const char* name;
    std::vector<Span> runs;
};

// The names are test names: letters and digits only.
const Image Images[] = {
    {"Empty", {}},
    {"Contiguous", {{0x1000, 256, 0}}},
    {"Holes", {{0xF000, 40, 0}, {0xF100, 7, 0}, {0xFFE0, 32, 0}}},
    {"OddStarts", {{0xF003, 33, 0}, {0x2001, 5, 0}, {0x0201, 1, 0}}},
    {"OverlappingRuns", {{0x1000, 40, 0}, {0x1010, 40, 0}, {0x1004, 3, 0}}},
    {"ContradictingRuns", {{0x1000, 20, 1}, {0x1008, 8, 2}}},
    {"CrossingFFFF", {{0xFFF3, 40, 0}, {0x1FFF0, 0x30, 0}, {0x12345, 100, 0}}},
    {"Large", {{0x4000, 0x8000, 0}, {0xC001, 0x3000, 0}}},
};

void PrintTo(const Image& image, std::ostream* os)
{
    *os << image.name;
}

// srec_cat's view: later runs win where runs contradict.
Memory Expected(const Image& image)
{
    Memory memory;
    for (const Span& run : image.runs)
        for (uint32_t i = 0; i < run.count; ++i)
            memory[run.address + i] = ValueAt(run.address + i, run.seed);
    return memory;
}

bool Contradicts(const Image& image)
{
    for (const Span& run : image.runs)
        if (run.seed != image.runs.front().seed)
            return true;
    return false;
}

struct FileFormat {
    const char* name;
    const char* srecName;
    std::unique_ptr<CHexImageFile> (*make)();
};

const FileFormat Formats[] = {
    {"TiTxt", "-Texas_Instruments_TeXT", [] { return std::unique_ptr<CHexImageFile>(new CTextHexFile); }},
    {"IntelHex", "-Intel", [] { return std::unique_ptr<CHexImageFile>(new CIntelHexFile); }},
};

void PrintTo(const FileFormat& format, std::ostream* os)
{
    *os << format.name;
}

// Runs a command; its standard output, or a failure naming the command and its error output.
::testing::AssertionResult RunCommand(const std::string& command, const std::string& errorPath, std::string& output)
{
    output.clear();
#ifdef _WIN32
    FILE* pipe = ::_popen((command + " 2>" + errorPath).c_str(), "rb");
#else
    FILE* pipe = ::popen((command + " 2>" + errorPath).c_str(), "r");
#endif
    if (pipe == nullptr)
        return ::testing::AssertionFailure() << "cannot run " << command;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
#ifdef _WIN32
    const int status = ::_pclose(pipe);
#else
    const int status = ::pclose(pipe);
#endif
    if (status != 0)
        return ::testing::AssertionFailure() << command << " failed: " << ReadWholeFile(errorPath);
    return ::testing::AssertionSuccess();
}

// The memory srec_cat reads from a file, through its S-record output with 32-bit addresses.
::testing::AssertionResult SrecRead(const std::string& path, const FileFormat& format, const ScratchFolder& dir,
                                    Memory& memory)
{
    std::string srec;
    auto ran = RunCommand(std::string(SrecCat) + " " + path + " " + format.srecName +
                              " -disable-sequence-warning -contradictory-bytes=ignore -o - -Motorola -address-length=4",
                          dir / "srec.err", srec);
    if (!ran)
        return ran;
    memory.clear();
    size_t start = 0;
    while (start < srec.size()) {
        size_t end = srec.find('\n', start);
        if (end == std::string::npos)
            end = srec.size();
        const std::string line = srec.substr(start, end - start);
        start = end + 1;
        if (line.rfind("S3", 0) != 0)
            continue;
        const auto count = static_cast<uint32_t>(std::stoul(line.substr(2, 2), nullptr, 16));
        const auto address = static_cast<uint32_t>(std::stoul(line.substr(4, 8), nullptr, 16));
        for (uint32_t i = 0; i + 5 < count; ++i)
            memory[address + i] = static_cast<uint8_t>(std::stoul(line.substr(12 + 2 * i, 2), nullptr, 16));
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SrecWrite(const Image& image, const FileFormat& format, const std::string& path,
                                     const ScratchFolder& dir)
{
    std::string command = std::string(SrecCat);
    if (image.runs.empty()) {
        // srec_cat needs an input; an empty binary file is an empty image.
        WriteWholeFile(dir / "empty.bin", "");
        command += " " + dir / "empty.bin" + " -binary";
    }
    for (size_t r = 0; r < image.runs.size(); ++r) {
        const Span& run = image.runs[r];
        std::string bytes;
        for (uint32_t i = 0; i < run.count; ++i)
            bytes.push_back(static_cast<char>(ValueAt(run.address + i, run.seed)));
        const std::string binary = dir / ("run" + std::to_string(r) + ".bin");
        WriteWholeFile(binary, bytes);
        command += " " + binary + " -binary -offset " + std::to_string(run.address);
    }
    std::string output;
    return RunCommand(command + " -contradictory-bytes=ignore -o " + path + " " + format.srecName, dir / "srec.err",
                      output);
}

class SrecOracle : public ::testing::TestWithParam<std::tuple<FileFormat, Image>> {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "srec_cat runs on Linux only; under Wine its output and exit status do not come back";
#else
        VANTOR_REQUIRE_ORACLE(test::IsExecutable(SrecCat), "srec_cat (Debian package srecord)");
#endif
    }

    const FileFormat& RowFormat() const
    {
        return std::get<0>(GetParam());
    }
    const Image& RowImage() const
    {
        return std::get<1>(GetParam());
    }
};

TEST_P(SrecOracle, WeReadWhatSrecCatWrites)
{
    ScratchFolder dir;
    const std::string path = dir / "theirs";
    ASSERT_TRUE(SrecWrite(RowImage(), RowFormat(), path, dir));
    auto ours = RowFormat().make();
    ASSERT_EQ(ours->Open(path, 1), 1) << ours->ErrorText() << "\n" << ReadWholeFile(path);
    EXPECT_EQ(Flatten(*ours), Expected(RowImage()));
}

TEST_P(SrecOracle, SrecCatReadsWhatWeWrite)
{
    const Image& image = RowImage();
    ScratchFolder dir;
    const std::string path = dir / "ours";
    auto ours = RowFormat().make();
    ASSERT_EQ(ours->Open(path, 0), 1);
    for (const Span& run : image.runs) {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < run.count; ++i)
            bytes.push_back(ValueAt(run.address + i, run.seed));
        ASSERT_EQ(ours->AddBlock(bytes.data(), run.address, run.count), 1);
    }
    ASSERT_EQ(ours->Write(), 1) << ours->ErrorText();
    // srec_cat refuses to read a file without data, so for the empty image our file is compared
    // with the one srec_cat writes itself.
    if (image.runs.empty()) {
        ASSERT_TRUE(SrecWrite(image, RowFormat(), dir / "theirs", dir));
        std::string withoutCr = ReadWholeFile(path);
        std::erase(withoutCr, '\r');
        EXPECT_EQ(withoutCr, ReadWholeFile(dir / "theirs"));
        return;
    }
    Memory theirs;
    ASSERT_TRUE(SrecRead(path, RowFormat(), dir, theirs));
    // Our file lists the blocks by address, so srec_cat sees them in our sorted order.
    EXPECT_EQ(theirs, Flatten(*ours));
    if (!Contradicts(image)) {
        EXPECT_EQ(theirs, Expected(image));
    }
}

std::string RowName(const ::testing::TestParamInfo<SrecOracle::ParamType>& row)
{
    return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
}

INSTANTIATE_TEST_SUITE_P(Rows, SrecOracle,
                         ::testing::Combine(::testing::ValuesIn(Formats), ::testing::ValuesIn(Images)), RowName);

}  // namespace
}  // namespace vantor
