// What reaches the user when a 5xx/6xx or FRxx part misbehaves: vantor, run as a user runs it,
// against the simulated part behind direct wiring (served as a network serial port, which carries
// DTR and RTS, so the entry sequence runs on the lines) with the simulator's faults aimed at one
// packet. Each case says what the user reads, the exit code, and what the part holds afterwards.
//
// A fault is aimed at a packet by its command, not by a count written down here: the same job is
// first run on a healthy twin, its packets read back from what reached the wire, and the fault
// then aimed at the first packet of that command. The tests so hold however the library orders
// its requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli_support.h"
#include "vantor.h"
#include "vantor_loader.h"
#include "vantor_sim/bsl5_profile.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/bsl_faults.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/rfc2217_server.h"

namespace {

namespace sim = vantor::sim;
namespace bsl5 = vantor::sim::bsl5;
using vantor::test::SplitRun;
using vantor::test::VantorSplit;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string Hex(uint32_t value, int digits)
{
    return vantor::test::Hex(value, digits);
}

std::vector<uint8_t> Pattern(std::size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    return bytes;
}

// One packet as it left the host: its core command (command byte first).
struct SentPacket {
    std::vector<uint8_t> core;
    uint8_t Command() const { return core.empty() ? 0 : core[0]; }
};

// The host's bytes cut into packets (80 NL NH core CKL CKH), in the order the loader counts them.
// Every packet a healthy run sends is well formed, so the cut never loses step.
std::vector<SentPacket> PacketsIn(const std::vector<uint8_t>& bytes)
{
    std::vector<SentPacket> packets;
    for (std::size_t i = 0; i + 3 <= bytes.size();) {
        if (bytes[i] != 0x80) {
            ++i;
            continue;
        }
        const auto length = static_cast<std::size_t>(bytes[i + 1] | (bytes[i + 2] << 8));
        if (i + 3 + length + 2 > bytes.size())
            break;
        packets.push_back({std::vector<uint8_t>(bytes.begin() + static_cast<long>(i) + 3,
                                                bytes.begin() + static_cast<long>(i + 3 + length))});
        i += 3 + length + 2;
    }
    return packets;
}

// A packet-loader part behind direct wiring on its own network port, holding a program (main memory
// and vectors that are not blank, so that any erase shows) and calibration data in segment A.
class Part {
public:
    explicit Part(const char* profileName, sim::BslFaults faults = {}, sim::LineWiring wiring = {},
                  sim::WireTiming timing = sim::WireTiming::Fast())
        : profile_(*sim::FindBsl5Profile(profileName))
    {
        auto target = std::make_unique<sim::Bsl5Target>(profile_, faults);
        // TI gives no figure for the FRAM parts' silent erase; the model's two seconds would only
        // make the run slow (a case that needs a long one sets its own through the faults).
        target->SetErasePause(std::chrono::milliseconds(20));
        target->Load(MainStart(), Program());
        target->Load(0x1980, Calibration());
        target->Load(0xFFE0, Vectors());
        sim::DirectOptions options;
        options.wiring = wiring;
        options.timing = timing;
        device_ = std::make_unique<sim::DirectWiring>(options, std::move(target));
        server_ = std::make_unique<sim::Rfc2217Server>(*device_);
        server_->Start();
    }
    ~Part() { server_->Stop(); }
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    SplitRun Vantor(const std::string& arguments, const std::string& wiring = "direct") const
    {
        return VantorSplit("--port " + server_->PortName() + " --wiring " + wiring + " --family " + Family() + " " +
                           arguments);
    }
    std::string Family() const { return profile_.family == sim::Bsl5Family::Flash5xx ? "5xx" : "frxx"; }
    sim::Bsl5Target& Target()
    {
        sim::Bsl5Target* target = nullptr;
        device_->WithTarget([&](sim::Target& t) { target = &static_cast<sim::Bsl5Target&>(t); });
        return *target;
    }
    std::vector<uint8_t> Dump(uint32_t address, std::size_t count) { return Target().Dump(address, count); }
    std::vector<SentPacket> Sent() const { return PacketsIn(device_->Recorded().ByteValues()); }
    const sim::Bsl5Profile& Profile() const { return profile_; }
    uint32_t MainStart() const
    {
        for (const sim::Bsl5Region& region : profile_.regions)
            if (region.kind == sim::Bsl5MemoryKind::MainFlash || region.kind == sim::Bsl5MemoryKind::MainFram)
                return region.first;
        return 0;
    }
    bool HoldsItsProgram() { return Dump(MainStart(), 64) == Program() && Dump(0xFFE0, 32) == Vectors(); }
    bool HoldsItsCalibration() { return Dump(0x1980, 128) == Calibration(); }
    // The password of the program it holds, as --password takes it.
    std::string Password() const
    {
        std::string text;
        for (const uint8_t byte : Vectors())
            text += Hex(byte, 2);
        return text;
    }

    static std::vector<uint8_t> Program() { return Pattern(64, 0x21); }
    static std::vector<uint8_t> Calibration() { return Pattern(128, 0x40); }
    std::vector<uint8_t> Vectors() const
    {
        std::vector<uint8_t> vectors = Pattern(32, 0x09);
        vectors[30] = static_cast<uint8_t>(MainStart() & 0xFF);
        vectors[31] = static_cast<uint8_t>(MainStart() >> 8);
        return vectors;
    }

private:
    sim::Bsl5Profile profile_;
    std::unique_ptr<sim::DirectWiring> device_;
    std::unique_ptr<sim::Rfc2217Server> server_;
};

// What the job shows on a healthy part of the profile: the packets the host sent, in the order the
// loader counts them (from 1), and how many data answers the loader gave.
struct HealthyRun {
    bool ran = false;
    std::vector<SentPacket> sent;
    uint64_t dataAnswers = 0;

    // The number of the first or last packet with that command; nothing where the job sends none.
    std::optional<uint64_t> First(uint8_t command) const
    {
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (sent[i].Command() == command)
                return i + 1;
        return std::nullopt;
    }
    std::optional<uint64_t> Last(uint8_t command) const
    {
        std::optional<uint64_t> number;
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (sent[i].Command() == command)
                number = i + 1;
        return number;
    }
    // The number of the data answer (3A) to the first packet with that command: the packets before
    // it that answer with data are counted (none is refused on a healthy part).
    std::optional<uint64_t> DataAnswerTo(uint8_t command) const
    {
        uint64_t answers = 0;
        for (const SentPacket& packet : sent) {
            const uint8_t c = packet.Command();
            answers += c == bsl5::TxDataBlock || c == bsl5::CrcCheck || c == bsl5::TxVersion || c == bsl5::TxBufferSize;
            if (c == command)
                return answers;
        }
        return std::nullopt;
    }
};

HealthyRun Healthy(const char* profile, const std::string& job)
{
    Part twin(profile);
    const SplitRun run = twin.Vantor(job);
    return {run.exitCode == 0, twin.Sent(), twin.Target().Statistics().dataAnswers};
}

std::string ReadJob(const Part& part)
{
    return "read-memory --password " + part.Password() + " " + Hex(part.MainStart(), 4) + " 16";
}

std::string WriteJob(const Part& part)
{
    return "write-bytes --password " + part.Password() + " " + Hex(part.MainStart() + 0x100, 4) + " 0102";
}

std::string EraseJob(const Part& part)
{
    return "erase-segment --password " + part.Password() + " " + Hex(part.MainStart() + 0x200, 4);
}

// ---- the interface layer's errors and the core's messages ----

enum class Job { Read, Write, Erase };

struct FaultRow {
    const char* name;
    const char* profile;
    Job job;
    uint8_t aimedAt;     // the command whose last packet in the job the fault takes over
    bool inAcknowledge;  // the code stands in the acknowledge (51-56); else a message after it
    uint8_t code;
    int exitCode;
    const char* text;  // on stderr
};

void PrintTo(const FaultRow& row, std::ostream* out)
{
    *out << row.name;
}

constexpr bool Acknowledge = true;
constexpr bool Message = false;

class LoaderFault : public ::testing::TestWithParam<FaultRow> {};

// The fault is carried by the packet it is aimed at: the run ends there with the loader's code and
// its meaning, the step that met it, and the exit code of a refusal; the part keeps its program.
TEST_P(LoaderFault, ReachesTheUserAsItsCodeAndMeaning)
{
    const FaultRow& row = GetParam();
    Part probe(row.profile);
    const std::string job = row.job == Job::Read    ? ReadJob(probe)
                            : row.job == Job::Write ? WriteJob(probe)
                                                    : EraseJob(probe);
    // The job's own packet of that command: the read the user asked for is the last TX data block
    // (the library reads the device descriptor before it).
    const HealthyRun healthy = Healthy(row.profile, job);
    ASSERT_TRUE(healthy.ran) << "a healthy part does not take " << job;
    const std::optional<uint64_t> packet = healthy.Last(row.aimedAt);
    ASSERT_TRUE(packet.has_value()) << job << " sends no packet " << Hex(row.aimedAt, 2);
    sim::BslFaults faults;
    if (row.inAcknowledge) {
        faults.refuseFrame = *packet;
        faults.refuseByte = row.code;
    } else {
        faults.refuseMessageAt = *packet;
        faults.refuseMessage = row.code;
    }
    Part part(row.profile, faults);
    const SplitRun run = part.Vantor(job);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_TRUE(Has(run.err, row.text)) << run.err;
    EXPECT_TRUE(part.HoldsItsProgram());
    EXPECT_TRUE(part.HoldsItsCalibration());
}

// SLAU319 section 3.4 (Table 3-3) for the acknowledge's codes, Table 3-7 for the messages; SLAU550
// Tables 4-6 and 4-8 for the FRAM parts. Each message where TI says a command may answer it.
INSTANTIATE_TEST_SUITE_P(
    Codes, LoaderFault,
    ::testing::Values(FaultRow{"HeaderIncorrect", "F5438A", Job::Read, bsl5::TxDataBlock, Acknowledge, 0x51, 5,
                               "BSL acknowledge 51: header incorrect"},
                      FaultRow{"ChecksumIncorrect", "FR5969", Job::Read, bsl5::TxDataBlock, Acknowledge, 0x52, 5,
                               "BSL acknowledge 52: checksum incorrect"},
                      FaultRow{"PacketSizeZero", "F5438A", Job::Write, bsl5::RxDataBlock, Acknowledge, 0x53, 5,
                               "BSL acknowledge 53: packet size zero"},
                      FaultRow{"PacketSizeExceedsBuffer", "FR2355", Job::Write, bsl5::RxDataBlock, Acknowledge, 0x54, 5,
                               "BSL acknowledge 54: packet size exceeds the buffer"},
                      FaultRow{"UnknownError", "F5438A", Job::Read, bsl5::RxPassword, Acknowledge, 0x55, 5,
                               "BSL acknowledge 55: unknown error"},
                      FaultRow{"UnknownBaudRateOnAnotherCommand", "FR5969", Job::Read, bsl5::RxPassword, Acknowledge,
                               0x56, 5, "BSL acknowledge 56: unknown baud rate"},
                      FaultRow{"NotAnAcknowledge", "F5438A", Job::Read, bsl5::TxDataBlock, Acknowledge, 0x3B, 4,
                               "BSL acknowledge 3B: not an acknowledge byte"},
                      FaultRow{"WriteCheckFailed", "F5438A", Job::Write, bsl5::RxDataBlock, Message, 0x01, 5,
                               "BSL answered 01: write check failed"},
                      FaultRow{"FlashFailBit", "F5438A", Job::Erase, bsl5::EraseSegment, Message, 0x02, 5,
                               "BSL answered 02: flash fail bit set"},
                      FaultRow{"VoltageChangeDuringProgram", "F5438A", Job::Write, bsl5::RxDataBlock, Message, 0x03, 5,
                               "BSL answered 03: voltage change during program"},
                      FaultRow{"Locked", "FR5969", Job::Read, bsl5::TxDataBlock, Message, 0x04, 5,
                               "BSL answered 04: BSL locked"},
                      FaultRow{"PasswordError", "F5438A", Job::Read, bsl5::RxPassword, Message, 0x05, 5,
                               "BSL answered 05: password error"},
                      FaultRow{"ByteWriteForbidden", "F5438A", Job::Write, bsl5::RxDataBlock, Message, 0x06, 5,
                               "BSL answered 06: byte write forbidden"},
                      FaultRow{"UnknownCommand", "FR4133", Job::Write, bsl5::RxDataBlock, Message, 0x07, 5,
                               "BSL answered 07: unknown command"},
                      FaultRow{"LengthExceedsBuffer", "F5438A", Job::Read, bsl5::TxDataBlock, Message, 0x08, 5,
                               "BSL answered 08: packet length exceeds the buffer"},
                      // A success message where data was due: nothing read, said as what came.
                      FaultRow{"SuccessInPlaceOfData", "FR5969", Job::Read, bsl5::TxDataBlock, Message, 0x00, 4,
                               "BSL answer to command 18 garbled: response 3B where data was due"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- answers that arrive damaged, or not at all ----

struct AnswerRow {
    const char* name;
    sim::ReadFault fault;
    const char* text;
};

void PrintTo(const AnswerRow& row, std::ostream* out)
{
    *out << row.name;
}

class DamagedAnswer : public ::testing::TestWithParam<AnswerRow> {};

// The data answer to the user's read (the job's last) comes damaged: no byte of it is shown as
// memory, the run says what was wrong with the answer and ends as the board not answering in a
// usable form (exit 4).
TEST_P(DamagedAnswer, IsNeverShownAsMemory)
{
    const AnswerRow& row = GetParam();
    Part probe("F5438A");
    const HealthyRun healthy = Healthy("F5438A", ReadJob(probe));
    ASSERT_TRUE(healthy.ran);
    sim::BslFaults faults;
    faults.readFault = row.fault;
    faults.readFaultAt = healthy.dataAnswers;
    Part part("F5438A", faults);
    const SplitRun run = part.Vantor(ReadJob(part));
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_TRUE(Has(run.err, row.text)) << run.err;
    EXPECT_FALSE(Has(run.out, Hex(part.MainStart(), 4) + ":")) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedAnswer,
    ::testing::Values(AnswerRow{"WrongHeader", sim::ReadFault::WrongHeader,
                                "BSL answer garbled: header 81, expected 80"},
                      AnswerRow{"LengthOneMore", sim::ReadFault::WrongL1, "BSL answer cut short: its length tells"},
                      AnswerRow{"CutShort", sim::ReadFault::Short, "BSL answer cut short: its length tells"},
                      AnswerRow{"CorruptData", sim::ReadFault::CorruptData, "BSL answer garbled: CRC"},
                      AnswerRow{"BadChecksum", sim::ReadFault::BadChecksum, "BSL answer garbled: CRC"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- a wrong password on each family ----

struct WrongPasswordRow {
    const char* profile;
    int exitCode;
    const char* text;
    bool infoErased;  // the family erases its information memory with the program
};

void PrintTo(const WrongPasswordRow& row, std::ostream* out)
{
    *out << row.profile;
}

class WrongPassword : public ::testing::TestWithParam<WrongPasswordRow> {};

// The user's wrong guess is sent once, as given, and nothing else that unlocks (no erased password
// to try after it): the part erases itself as its family does, and the user reads that it did.
TEST_P(WrongPassword, ErasesAsTheFamilyDoesAndIsSentOnce)
{
    const WrongPasswordRow& row = GetParam();
    Part part(row.profile);
    const std::string wrong(64, 'A');
    const SplitRun run = part.Vantor("read-memory --password " + wrong + " " + Hex(part.MainStart(), 4) + " 16");
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_TRUE(Has(run.err, row.text)) << run.err;
    std::vector<SentPacket> passwords;
    for (const SentPacket& packet : part.Sent())
        if (packet.Command() == bsl5::RxPassword || packet.Command() == bsl5::MassErase)
            passwords.push_back(packet);
    ASSERT_EQ(passwords.size(), 1u) << "an unlock or erase the user did not ask for";
    EXPECT_EQ(passwords[0].core, [] {
        std::vector<uint8_t> core{bsl5::RxPassword};
        core.insert(core.end(), 32, 0xAA);
        return core;
    }());
    EXPECT_EQ(part.Dump(part.MainStart(), 64), std::vector<uint8_t>(64, 0xFF)) << "the program was kept";
    EXPECT_EQ(part.Dump(0xFFE0, 32), std::vector<uint8_t>(32, 0xFF));
    EXPECT_EQ(part.HoldsItsCalibration(), !row.infoErased);
    EXPECT_FALSE(part.Target().Unlocked());
}

// SLAU319 section 3.6.2.2 for the flash parts (the code flash erased, answered 05); SLAU550 for the
// FRAM parts (no answer while the part erases itself; FR23xx erases information memory too).
INSTANTIATE_TEST_SUITE_P(Families, WrongPassword,
                         ::testing::Values(WrongPasswordRow{"F5438A", 5, "BSL answered 05: password error", false},
                                           WrongPasswordRow{"CC430F5147", 5, "BSL answered 05: password error", false},
                                           WrongPasswordRow{"FR5969", 4, "No answer from the BSL", false},
                                           WrongPasswordRow{"FR2355", 4, "No answer from the BSL", true},
                                           WrongPasswordRow{"FR4133", 4, "No answer from the BSL", false}),
                         [](const auto& row) { return std::string(row.param.profile); });

// Without a password given, nothing that unlocks or erases is sent, on any family.
TEST(Uninvited, NoPasswordIsSentWhereNoneWasGiven)
{
    for (const char* profile : {"F5438A", "CC430F5147", "FR5969", "FR2355", "FR4133", "FR5994"}) {
        SCOPED_TRACE(profile);
        Part part(profile);
        const SplitRun run = part.Vantor("identify");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (const SentPacket& packet : part.Sent()) {
            EXPECT_NE(packet.Command(), bsl5::RxPassword);
            EXPECT_NE(packet.Command(), bsl5::MassErase);
        }
        EXPECT_TRUE(part.HoldsItsProgram());
        EXPECT_TRUE(part.HoldsItsCalibration());
    }
}

// ---- the cable ----

struct CableRow {
    const char* name;
    sim::LineWiring cable;
    const char* wiring;  // what --wiring says
    bool matches;
};

void PrintTo(const CableRow& row, std::ostream* out)
{
    *out << row.name;
}

sim::LineWiring Cable(sim::LineConvention convention, bool invertReset, bool invertTest, bool swap, bool tck)
{
    sim::LineWiring wiring;
    wiring.convention = convention;
    wiring.invertReset = invertReset;
    wiring.invertTest = invertTest;
    wiring.swapLines = swap;
    wiring.entryOnTck = tck;
    return wiring;
}

class CableOptions : public ::testing::TestWithParam<CableRow> {};

// The entry sequence reaches the loader only where --wiring says the cable as it is: then the read
// the user asked for comes back; otherwise the part never starts its loader (it runs its program,
// which keeps it), and the run says that nothing answered and points at --wiring.
TEST_P(CableOptions, StartTheLoaderOnlyWhenTheySayTheCable)
{
    const CableRow& row = GetParam();
    Part part("F5438A", {}, row.cable);
    const SplitRun run = part.Vantor(ReadJob(part), row.wiring);
    if (row.matches) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run.out, Hex(part.MainStart(), 4) + ": 21 2E 3B")) << run.out;
    } else {
        EXPECT_EQ(run.exitCode, 4) << run.err;
        EXPECT_TRUE(Has(run.err, "Check --wiring against the cable")) << run.err;
        EXPECT_EQ(part.Target().Statistics().packets, 0u);
    }
    EXPECT_TRUE(part.HoldsItsProgram());
}

constexpr auto Ti = sim::LineConvention::TiReference;
constexpr auto Ttl = sim::LineConvention::Ttl;

INSTANTIATE_TEST_SUITE_P(
    Cables, CableOptions,
    ::testing::Values(CableRow{"TiReference", Cable(Ti, false, false, false, false), "direct", true},
                      CableRow{"StraightTtl", Cable(Ttl, false, false, false, false), "direct,ttl", true},
                      CableRow{"TtlTakenForTi", Cable(Ttl, false, false, false, false), "direct", false},
                      CableRow{"ResetInverted", Cable(Ti, true, false, false, false), "direct,invert-reset", true},
                      CableRow{"TestInverted", Cable(Ti, false, true, false, false), "direct,invert-test", true},
                      CableRow{"TestInvertedNotSaid", Cable(Ti, false, true, false, false), "direct", false},
                      CableRow{"LinesSwapped", Cable(Ttl, false, false, true, false), "direct,ttl,swap-lines", true},
                      CableRow{"LinesSwappedNotSaid", Cable(Ti, false, false, true, false), "direct", false},
                      CableRow{"EntryOnTck", Cable(Ti, false, false, false, true), "direct,tck", true}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- a part silent while it erases ----

struct SilenceRow {
    const char* name;
    const char* profile;
    std::string (*job)(const Part&);
    uint8_t aimedAt;
    std::chrono::milliseconds pause;  // the erase keeps the part deaf this long
    bool neverBack;                   // the part answers nothing from the erase on
    int exitCode;
    const char* text;
};

void PrintTo(const SilenceRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string MassEraseJob(const Part&)
{
    return "mass-erase";
}

class SilentErase : public ::testing::TestWithParam<SilenceRow> {};

// An erase the part takes its time over is waited out and the job goes on; one it never comes
// back from ends the run with the silence named, not with a success.
TEST_P(SilentErase, IsWaitedOutOrNamed)
{
    const SilenceRow& row = GetParam();
    Part probe(row.profile);
    const std::string job = row.job(probe);
    const HealthyRun healthy = Healthy(row.profile, job);
    if (!healthy.ran) {
        const SplitRun run = probe.Vantor(job);
        FAIL() << job << " fails on a healthy part: " << run.err;
    }
    sim::BslFaults faults;
    faults.erasePause = row.pause;
    if (row.neverBack)
        faults.silentFromFrame = *healthy.Last(row.aimedAt) + 1;
    Part part(row.profile, faults);
    const SplitRun run = part.Vantor(job);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_TRUE(Has(run.out + run.err, row.text)) << run.out << run.err;
    if (row.exitCode == 0 && row.job == MassEraseJob) {
        EXPECT_FALSE(part.HoldsItsProgram()) << "said erased";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Erases, SilentErase,
    ::testing::Values(SilenceRow{"SegmentEraseTakesItsTime", "F5438A", EraseJob, bsl5::EraseSegment,
                                 std::chrono::milliseconds(1500), false, 0, ""},
                      SilenceRow{"MassEraseTakesItsTime", "F5438A", MassEraseJob, bsl5::MassErase,
                                 std::chrono::milliseconds(1500), false, 0, "Part erased the way its family does it"},
                      SilenceRow{"FramEraseWithinTisFigure", "FR5969", MassEraseJob, bsl5::MassErase,
                                 std::chrono::milliseconds(1800), false, 0, "Part erased the way its family does it"},
                      // TI's scripts wait 2 s; a part slower than that misses the password sent after
                      // it, which is sent again after a second wait.
                      SilenceRow{"FramEraseBeyondTisFigure", "FR5969", MassEraseJob, bsl5::MassErase,
                                 std::chrono::milliseconds(3000), false, 0, "Part erased the way its family does it"},
                      SilenceRow{"NeverBackFromTheErase", "FR5969", MassEraseJob, bsl5::MassErase,
                                 std::chrono::milliseconds(0), true, 4,
                                 "erase and unlock: Unable to read the BSL's acknowledge"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- information segment A ----

struct InfoARow {
    const char* name;
    const char* command;
    const char* arguments;  // after the password
    int exitCode;
};

void PrintTo(const InfoARow& row, std::ostream* out)
{
    *out << row.name;
}

class LockedInfoA : public ::testing::TestWithParam<InfoARow> {};

// A write or erase that would touch the calibration data is refused before anything touches it:
// no packet aimed at 1980-19FF leaves the host, and the segment keeps its bytes.
TEST_P(LockedInfoA, IsRefusedBeforeAnythingIsSent)
{
    const InfoARow& row = GetParam();
    Part part("F5438A");
    const SplitRun run = part.Vantor(std::string(row.command) + " --password " + part.Password() + " " + row.arguments);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_TRUE(Has(run.err, "Information segment A (1980-19FF) is locked")) << run.err;
    for (const SentPacket& packet : part.Sent()) {
        const bool addressed = packet.core.size() >= 4 &&
                               (packet.Command() == bsl5::RxDataBlock || packet.Command() == bsl5::RxDataBlockFast ||
                                packet.Command() == bsl5::EraseSegment);
        const uint32_t at =
            addressed ? static_cast<uint32_t>(packet.core[1] | packet.core[2] << 8 | packet.core[3] << 16) : 0;
        EXPECT_FALSE(addressed && at + packet.core.size() - 4 > 0x1980 && at <= 0x19FF)
            << Hex(packet.Command(), 2) << " at " << Hex(at, 5);
        EXPECT_NE(packet.Command(), bsl5::ToggleInfoLock);
    }
    EXPECT_TRUE(part.HoldsItsCalibration());
    EXPECT_TRUE(part.HoldsItsProgram());
}

INSTANTIATE_TEST_SUITE_P(Commands, LockedInfoA,
                         ::testing::Values(InfoARow{"WriteBytes", "write-bytes", "19A0 0102", 1},
                                           InfoARow{"WriteAcrossIntoIt", "write-bytes", "197E 01020304", 1},
                                           InfoARow{"SegmentErase", "erase-segment", "1980", 1}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- refusals right after the password ----

class RefusalAfterThePassword : public ::testing::TestWithParam<uint8_t> {};

// The packet loaders answer the password with a message of their own, so a refusal of the request
// after it (the library reads the device descriptor there) is that request's, with its code: not
// a wrong password, and no warning that the part may now be erased.
TEST_P(RefusalAfterThePassword, KeepsItsOwnCode)
{
    Part probe("F5438A");
    const HealthyRun healthy = Healthy("F5438A", ReadJob(probe));
    ASSERT_TRUE(healthy.ran);
    sim::BslFaults faults;
    faults.refuseMessageAt = *healthy.First(bsl5::TxDataBlock);
    faults.refuseMessage = GetParam();
    Part part("F5438A", faults);
    const SplitRun run = part.Vantor(ReadJob(part));
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_TRUE(Has(run.err, "BSL answered " + Hex(GetParam(), 2))) << run.err;
    EXPECT_FALSE(Has(run.err, "may now be erased")) << run.err;
    EXPECT_TRUE(part.HoldsItsProgram());
}

INSTANTIATE_TEST_SUITE_P(Messages, RefusalAfterThePassword, ::testing::Values(0x04, 0x07, 0x08),
                         [](const auto& row) { return "Message" + Hex(row.param, 2); });

// ---- the rate change ----

struct RateRow {
    const char* name;
    bool refused;  // answered 56; else acknowledged and not taken
};

void PrintTo(const RateRow& row, std::ostream* out)
{
    *out << row.name;
}

class RateChange : public ::testing::TestWithParam<RateRow> {};

// The loader does not move to 115200: the job goes on at 9600, where it still listens, says so, and
// the part holds the image.
TEST_P(RateChange, NotTakenKeepsTheJobAtTheOldRate)
{
    sim::BslFaults faults;
    (GetParam().refused ? faults.refuseRateChange : faults.ignoreRateChange) = true;
    Part part("FR5969", faults);
    const uint32_t at = part.MainStart() + 0x400;
    const std::vector<uint8_t> code = Pattern(600, 0x33);
    vantor::test::ScratchFolder scratch("vantor-rate");
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << vantor::test::TiTxt({{at, code}, {0xFFFE, {0x00, 0x44}}});
    const SplitRun run = part.Vantor("program " + image);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "stays at 9600 baud") || Has(run.err, "back at 9600 baud")) << run.err;
    EXPECT_EQ(part.Target().UartBaud(), 9600u);
    EXPECT_EQ(part.Dump(at, code.size()), code);
}

INSTANTIATE_TEST_SUITE_P(Loaders, RateChange,
                         ::testing::Values(RateRow{"AnsweredUnknownBaudRate", true},
                                           RateRow{"AcknowledgedAndNotTaken", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- an image outside the part's memory map ----

struct MapRow {
    const char* name;
    const char* profile;
    bool partNamed;    // --part names the part; else the board tells it once unlocked
    uint32_t address;  // of a 16-byte run beside a good one
    const char* text;
    // Refused before the port: with the part named, or where no part of the family has memory
    // for an image (the peripheral registers, the loader's memory).
    bool beforeThePort = true;
};

void PrintTo(const MapRow& row, std::ostream* out)
{
    *out << row.name;
}

class OutsideTheMap : public ::testing::TestWithParam<MapRow> {};

// Refused with its addresses (exit 7). With the part named, or at addresses where no part of the
// family holds an image, before the port: nothing reaches the part, which keeps its program and
// calibration data. Otherwise the part is known only from its
// descriptor, which these loaders give only once unlocked, and unlocking a programmed part means
// erasing it: the refusal comes then, and says that the board is erased.
TEST_P(OutsideTheMap, IsRefusedWithItsAddresses)
{
    const MapRow& row = GetParam();
    Part part(row.profile);
    vantor::test::ScratchFolder scratch("vantor-map");
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << vantor::test::TiTxt(
        {{row.address, Pattern(16, 0x44)}, {part.MainStart(), Pattern(32, 0x55)}, {0xFFFE, {0x00, 0x44}}});
    const SplitRun run =
        part.Vantor((row.partNamed ? "--part " + std::string(row.profile) + " " : std::string()) + "program " + image);
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_TRUE(Has(run.err, Hex(row.address, 4))) << run.err;
    EXPECT_TRUE(Has(run.err, row.text)) << run.err;
    EXPECT_TRUE(part.HoldsItsCalibration());
    if (row.beforeThePort) {
        EXPECT_EQ(part.Target().Statistics().packets, 0u);
        EXPECT_TRUE(part.HoldsItsProgram());
    } else {
        EXPECT_TRUE(Has(run.err, "erased")) << run.err;
        for (const SentPacket& packet : part.Sent())
            EXPECT_TRUE(packet.Command() != bsl5::RxDataBlock && packet.Command() != bsl5::RxDataBlockFast)
                << "wrote after the refusal";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, OutsideTheMap,
    ::testing::Values(MapRow{"F5438APastItsFlash", "F5438A", true, 0x45C00, "where the F5438A has no memory"},
                      MapRow{"F5438ALoaderArea", "F5438A", true, 0x1000, "bootstrap loader"},
                      MapRow{"F5438ADescriptor", "F5438A", true, 0x1A00, "descriptor"},
                      MapRow{"F5438AInfoA", "F5438A", true, 0x1980, "information segment A"},
                      MapRow{"FR5969PastItsFram", "FR5969", true, 0x14000, "where the FR5969 has no memory"},
                      MapRow{"FR5969LoaderArea", "FR5969", true, 0x1000, "bootstrap loader"},
                      MapRow{"FR2355PastItsFram", "FR2355", true, 0x10000, "where the FR2355 has no memory"},
                      MapRow{"F5438AToldByTheBoard", "F5438A", false, 0x45C00, "beyond the reach", false},
                      MapRow{"FR5969ToldByTheBoard", "FR5969", false, 0x1B00, "where the FR5969 has no memory", false},
                      MapRow{"FR5969LoaderAreaWithoutThePart", "FR5969", false, 0x1000, "bootstrap loader"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- a CRC that differs ----

// Information segment B of a 5xx/6xx part survives the mass erase, and flash bits only clear: an
// image byte written over a cleared one does not take. program never says "done" for it: either it
// erased the segment first and the part holds the image, or the loader's CRC over the range (or its
// own write check of the block) differs, and the range read back names the first differing address.
TEST(CrcMismatch, StaleFlashIsNeverCalledWritten)
{
    Part part("F5438A");
    std::vector<uint8_t> stale(128, 0xFF);
    stale[0x21] = 0x00;
    part.Target().Load(0x1900, stale);
    std::vector<uint8_t> mine = Pattern(64, 0x61);
    mine[0x21] = 0xC3;
    vantor::test::ScratchFolder scratch("vantor-crc");
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << vantor::test::TiTxt(
        {{0x1900, mine}, {part.MainStart(), Pattern(32, 0x55)}, {0xFFFE, {0x00, 0x5C}}});
    const SplitRun run = part.Vantor("program " + image);
    if (run.exitCode == 0) {
        EXPECT_EQ(part.Dump(0x1900, mine.size()), mine) << "said done for what the part does not hold";
    } else {
        // The loader's CRC over the range, or its own write check of the block, found it.
        EXPECT_EQ(run.exitCode, 6) << run.err;
        EXPECT_TRUE(Has(run.err, "64 bytes at 1900-193F")) << run.err;
        EXPECT_TRUE(Has(run.err, "Verify failed at address 1921 (target 00, image C3)")) << run.err;
    }
    EXPECT_FALSE(Has(run.err, "Board programmed")) << run.err;
}

// A fast-write block the FRAM part does not take (refused in place of its acknowledge, nothing
// written): the run either says so at that block, or the loader's CRC over the range differs and
// the read-back names the block's first address. Never "done".
TEST(CrcMismatch, LostBlockIsFoundAndLocated)
{
    Part probe("FR5969");
    vantor::test::ScratchFolder scratch("vantor-crc");
    const std::string image = scratch / "fw.txt";
    const std::vector<uint8_t> code = Pattern(1024, 0x19);
    std::ofstream(image) << vantor::test::TiTxt({{probe.MainStart(), code}, {0xFFFE, {0x00, 0x44}}});
    const HealthyRun healthy = Healthy("FR5969", "program " + image);
    if (!healthy.ran) {
        const SplitRun run = probe.Vantor("program " + image);
        FAIL() << run.err;
    }
    const std::optional<uint64_t> first = healthy.First(bsl5::RxDataBlockFast);
    ASSERT_TRUE(first.has_value()) << "no fast write in the job";
    const SentPacket& lost = healthy.sent[*first];  // the second block: the first's number plus one
    ASSERT_EQ(lost.Command(), bsl5::RxDataBlockFast);
    const auto at = static_cast<uint32_t>(lost.core[1] | lost.core[2] << 8 | lost.core[3] << 16);
    sim::BslFaults faults;
    faults.refuseFrame = *first + 1;
    faults.refuseByte = bsl5::ChecksumIncorrect;
    Part part("FR5969", faults);
    const SplitRun run = part.Vantor("program " + image);
    EXPECT_NE(run.exitCode, 0) << run.err;
    EXPECT_FALSE(Has(run.err, "Board programmed")) << run.err;
    if (run.exitCode == 6) {
        EXPECT_TRUE(Has(run.err, "differs")) << run.err;
        EXPECT_TRUE(Has(run.err, "Verify failed at address " + Hex(at, 4))) << run.err;
    } else {
        EXPECT_EQ(run.exitCode, 5) << run.err;
        EXPECT_TRUE(Has(run.err, "BSL acknowledge 52: checksum incorrect")) << run.err;
    }
}

// The loader's CRC answer arrives damaged: the run names the damaged answer and never says the
// image was verified.
TEST(CrcMismatch, DamagedCrcAnswerIsNoVerification)
{
    Part probe("FR5969");
    vantor::test::ScratchFolder scratch("vantor-crc");
    const std::string image = scratch / "fw.txt";
    std::ofstream(image) << vantor::test::TiTxt({{probe.MainStart(), Pattern(300, 0x12)}, {0xFFFE, {0x00, 0x44}}});
    const HealthyRun healthy = Healthy("FR5969", "program " + image);
    if (!healthy.ran) {
        const SplitRun run = probe.Vantor("program " + image);
        FAIL() << run.err;
    }
    sim::BslFaults faults;
    faults.readFault = sim::ReadFault::CorruptData;
    faults.readFaultAt = *healthy.DataAnswerTo(bsl5::CrcCheck);
    Part part("FR5969", faults);
    const SplitRun run = part.Vantor("program " + image);
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_TRUE(Has(run.err, "BSL answer garbled: CRC")) << run.err;
    EXPECT_FALSE(Has(run.out + run.err, "Write (verified by the loader's CRC) completed")) << run.err;
    EXPECT_FALSE(Has(run.out + run.err, "Board programmed")) << run.out << run.err;
}

// ---- a part deaf while its flash programs ----

// The flash part takes each block in and then programs it, hearing nothing meanwhile (SLAU319
// section 3.6.2.1; the model keeps the data sheet's word program time only at real wire timing,
// which this case therefore runs at): the fast write's blocks must leave no faster than the part
// programs them, or the next packet is lost. The part holds the image and the run says done.
TEST(DeafWhileProgramming, FastWritesWaitForTheFlash)
{
    Part part("F5438A", {}, {}, sim::WireTiming::RealTime(9600));
    vantor::test::ScratchFolder scratch("vantor-pace");
    const std::string image = scratch / "fw.txt";
    const std::vector<uint8_t> code = Pattern(2048, 0x2B);
    std::ofstream(image) << vantor::test::TiTxt({{part.MainStart(), code}, {0xFFFE, {0x00, 0x5C}}});
    const SplitRun run = part.Vantor("program " + image);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(part.Dump(part.MainStart(), code.size()), code);
}

}  // namespace
