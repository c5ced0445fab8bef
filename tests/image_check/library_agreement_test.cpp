// The checker may refuse what the library's readers take, never the other way round: a file it
// passes must open in the library with the same bytes at the same addresses, or a program would
// approve an image and then fail (or write something else) on the board. Every seed below is
// mutated one character at a time (replaced, inserted, deleted, or the file cut there) and read
// both ways, as TI-TXT and as Intel HEX.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "image/hex_block.h"
#include "image/image_loader.h"
#include "image_check/display_text.h"
#include "image_check/image_parser.h"
#include "support/scratch_folder.h"
#include "vantor.h"

namespace {

using vantor::imagecheck::EscapeForTerminal;
using vantor::imagecheck::MemoryImage;
using vantor::imagecheck::ParseImageText;

struct Seed {
    const char* name;
    std::string text;
};

void PrintTo(const Seed& seed, std::ostream* out)
{
    *out << seed.name;
}

// The characters that decide how a line is read: separators, line ends, end marks, digits.
const std::string Probes = std::string(" \t\r\n\x1a\v") + "qQG@:0fF1x";

std::vector<std::string> Mutants(const std::string& seed)
{
    std::vector<std::string> mutants{seed};
    for (size_t i = 0; i <= seed.size(); ++i) {
        mutants.push_back(seed.substr(0, i));
        for (const char c : Probes)
            mutants.push_back(seed.substr(0, i) + c + seed.substr(i));
        if (i == seed.size())
            break;
        mutants.push_back(seed.substr(0, i) + seed.substr(i + 1));
        for (const char c : Probes)
            mutants.push_back(seed.substr(0, i) + c + seed.substr(i + 1));
    }
    return mutants;
}

// Empty when the library reads path as fileType with exactly the checker's bytes.
std::string LibraryDisagrees(const std::string& path, int fileType, const MemoryImage& checked)
{
    std::string error;
    auto image = vantor::OpenImageFile(path, fileType, 0, 1, error);
    if (image == nullptr)
        return "the library refuses it: " + EscapeForTerminal(error);
    std::map<uint32_t, uint8_t> bytes;
    for (int32_t i = 0; i < image->GetBlockCount(); ++i) {
        const vantor::CHexBlock* block = image->GetBlock(i);
        uint8_t data[vantor::CHexBlock::MaxLength];
        uint32_t copied = 0;
        block->GetData(data, sizeof data, copied);
        for (uint32_t k = 0; k < copied; ++k)
            bytes[block->GetAddress() + k] = data[k];
    }
    image->Close();
    for (const auto& [address, value] : bytes)
        if (address >= MemoryImage::AddressLimit || !checked.Has(address) || checked.At(address) != value)
            return "the library reads another byte at " + std::to_string(address);
    if (bytes.size() != checked.ByteCount())
        return "the library reads " + std::to_string(bytes.size()) + " bytes, the checker " +
               std::to_string(checked.ByteCount());
    return {};
}

class LibraryAgreement : public ::testing::TestWithParam<Seed> {
protected:
    vantor::test::ScratchFolder scratch{"vantor-image-agreement"};
};

TEST_P(LibraryAgreement, EveryFileTheCheckerPassesReadsTheSameInTheLibrary)
{
    const std::string path = scratch / "fw";
    std::vector<std::string> disagreements;
    size_t passed = 0;
    for (const std::string& text : Mutants(GetParam().text)) {
        for (const int fileType : {VantorFileTiTxt, VantorFileIntelHex}) {
            MemoryImage checked;
            if (!ParseImageText(text, fileType, false, checked).ok())
                continue;
            ++passed;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
            if (const std::string why = LibraryDisagrees(path, fileType, checked); !why.empty())
                disagreements.push_back("type " + std::to_string(fileType) + " \"" + EscapeForTerminal(text) +
                                        "\": " + why);
        }
    }
    EXPECT_GT(passed, 0u) << "no mutant passed the checker: the seed itself is refused";
    for (size_t i = 0; i < disagreements.size() && i < 10; ++i)
        ADD_FAILURE() << disagreements[i];
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " files pass the checker but not the library";
}

INSTANTIATE_TEST_SUITE_P(Seeds, LibraryAgreement,
                         ::testing::Values(Seed{"TiTxt", "@1100\n31 40 00 0A\n@FFFE\n00 11\nq\n"},
                                           Seed{"TiTxtCrLfLowerCaseBlanks",
                                                "\r\n  @f000 \r\n 31\t40 0a  \r\n\r\nq\r\n\x1a"},
                                           Seed{"IntelHex", ":041100003140000A70\n:02FFFE000011F0\n:00000001FF\n"},
                                           Seed{"IntelHexExtendedAddresses",
                                                ":020000040000FA\n:0200000200FFFD\n:02000000AB55FE\n:00000001FF\r\n"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
