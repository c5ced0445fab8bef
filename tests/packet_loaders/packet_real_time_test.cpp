// The packet loaders' jobs against the simulator at real timing: every byte takes its character
// time, a flash part hears nothing while its flash programs or erases, a FRAM part stays silent
// for the simulator's own pause after an erase that sends no message. Nothing is timed here; what
// is checked is that the jobs work and that no packet was sent while the part could not hear it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "packet_board.h"
#include "support/last_error.h"

namespace {

using vantor::test::BoardTime;
using vantor::test::Erased;
using vantor::test::HostCrc;
using vantor::test::LastError;
using vantor::test::PacketBoard;
using vantor::test::Password;
using vantor::test::Pattern;

// The bytes the simulated part dropped because it was busy programming or erasing.
std::vector<std::string> LostBytes(PacketBoard& board)
{
    return board.TargetNotes("busy");
}

struct RealPart {
    const char* name;
    int32_t family;
    uint32_t blockAddress;  // main memory
    bool segmentErase;      // flash: a segment erase, deaf as long as a mass erase
};

void PrintTo(const RealPart& part, std::ostream* out)
{
    *out << part.name;
}

const RealPart RealParts[] = {
    // Flash: deaf some 11 ms after each full block, 32 ms after an erase.
    {"F5438A", VantorLoaderFamilyFlash5xx, 0x5C00, true},
    // FRAM: written at once; its mass erase sends no message and leaves it deaf for 2 s.
    {"FR5969", VantorLoaderFamilyFram, 0x4400, false},
    // FRAM without a mass erase: TI's production flow, the erased password refused by a programmed
    // part while it erases itself in silence, then the erased password again.
    {"FR4133", VantorLoaderFamilyFram, 0xC400, false},
};

// Interrupt vectors of some program: the part is programmed, and its password is not the erased one.
const std::vector<uint8_t> Vectors = Pattern(32);
constexpr uint32_t VectorAddress = 0xFFE0;

class RealTiming : public ::testing::TestWithParam<RealPart> {};

// Erase and unlock, the change to 115200, a written image checked by the loader's CRC, then a
// mass erase, the erased password and a second image over the erased memory; on flash a segment
// erased and written again.
TEST_P(RealTiming, WritesVerifiesMassErasesAndWritesAgain)
{
    const RealPart& part = GetParam();
    PacketBoard board(part.name, part.family, VantorWiringDirect, {}, BoardTime::Real);
    ASSERT_EQ(board.opened, 1) << LastError();
    ASSERT_TRUE(board.Target().Load(VectorAddress, Vectors));
    ASSERT_EQ(InitializeTarget_VANTOR(1), 1) << LastError();
    ASSERT_EQ(EraseAndUnlock_VANTOR(), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(VectorAddress, Vectors.size()), std::vector<uint8_t>(Vectors.size(), 0xFF));
    ASSERT_EQ(ChangeLoaderBaudRate_VANTOR(115200), 1) << LastError();

    const std::vector<uint8_t> image = Pattern(2048);
    const auto size = static_cast<uint32_t>(image.size());
    ASSERT_EQ(WriteFast_VANTOR(part.blockAddress, size, image.data()), 1) << LastError();
    uint16_t crc = 0;
    ASSERT_EQ(CrcCheck_VANTOR(part.blockAddress, size, &crc), 1) << LastError();
    EXPECT_EQ(crc, HostCrc(image));
    EXPECT_EQ(board.Target().Dump(part.blockAddress, image.size()), image);
    ASSERT_EQ(TxData_VANTOR(VectorAddress, Vectors.data(), static_cast<uint32_t>(Vectors.size()), 1), 1) << LastError();

    ASSERT_EQ(MassErase_VANTOR(), 1) << LastError();
    const Password erased = Erased();
    ASSERT_EQ(SetPasswordData_VANTOR(erased.data()), 1) << LastError();
    EXPECT_EQ(board.Target().Dump(part.blockAddress, image.size()), std::vector<uint8_t>(image.size(), 0xFF));
    EXPECT_EQ(board.Target().Dump(VectorAddress, Vectors.size()), std::vector<uint8_t>(Vectors.size(), 0xFF));

    std::vector<uint8_t> second(image.rbegin(), image.rend());
    ASSERT_EQ(WriteFast_VANTOR(part.blockAddress, size, second.data()), 1) << LastError();
    ASSERT_EQ(TxData_VANTOR(part.blockAddress + size, image.data(), 256, 1), 1) << LastError();
    ASSERT_EQ(CrcCheck_VANTOR(part.blockAddress, size, &crc), 1) << LastError();
    EXPECT_EQ(crc, HostCrc(second));
    EXPECT_EQ(board.Target().Dump(part.blockAddress + size, 256),
              std::vector<uint8_t>(image.begin(), image.begin() + 256));

    if (part.segmentErase) {
        // The first 512-byte segment erased and written again at once.
        ASSERT_EQ(SectorErase_VANTOR(part.blockAddress), 1) << LastError();
        ASSERT_EQ(WriteFast_VANTOR(part.blockAddress, 512, image.data()), 1) << LastError();
        ASSERT_EQ(CrcCheck_VANTOR(part.blockAddress, 1024, &crc), 1) << LastError();
        std::vector<uint8_t> expected(image.begin(), image.begin() + 512);
        expected.insert(expected.end(), second.begin() + 512, second.begin() + 1024);
        EXPECT_EQ(crc, HostCrc(expected));
    }

    EXPECT_EQ(LostBytes(board), std::vector<std::string>()) << "a packet went while the part could not hear it";
}

INSTANTIATE_TEST_SUITE_P(Parts, RealTiming, ::testing::ValuesIn(RealParts),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
