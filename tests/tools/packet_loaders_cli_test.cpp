// vantor on the 5xx/6xx and FRxx loaders: --family and where it comes from, identify, program with
// the loader's CRC (and --verify readback), the locked information segment A, the password these
// parts answer with an erase when wrong, and the JSON and log records. Each against the simulated
// part behind direct wiring, served as a network serial port (the transport that carries DTR and
// RTS) and reached by vantor through the real serial port class.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bootload/part_memory.h"
#include "tools/cli_support.h"
#include "vantor_sim/bsl5_profile.h"
#include "vantor_sim/bsl5_target.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/msp430_target.h"
#include "vantor_loader.h"
#include "vantor_sim/rfc2217_server.h"

namespace {

using vantor::test::ScratchFolder;
using vantor::test::SplitRun;
using vantor::test::VantorSplit;
namespace sim = vantor::sim;

const std::string Erased = std::string(64, 'F');

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string Hex(uint32_t value, int digits)
{
    return vantor::test::Hex(value, digits);
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    return bytes;
}

// How the part answers the change baud rate command.
enum class RateAnswer { Taken, Refused, Silent };

// Stands between the line and the part and keeps the change baud rate packet (command 52) from it,
// answering as a part that does not take the rate: the interface error 56, "unknown baud rate",
// in place of the acknowledge (SLAU319 3.2.2), or nothing at all.
class RateChangeKept final : public sim::Target {
public:
    RateChangeKept(std::unique_ptr<sim::Bsl5Target> part, RateAnswer answer) : part_(std::move(part)), answer_(answer)
    {
    }
    sim::Bsl5Target& Part() { return *part_; }

    std::string_view Name() const override { return part_->Name(); }
    void PowerOn(sim::TimePoint time) override { part_->PowerOn(time); }
    void PowerOff(sim::TimePoint time) override { part_->PowerOff(time); }
    void EnterBootloader(sim::TimePoint time) override { part_->EnterBootloader(time); }
    void RunApplication(sim::TimePoint time) override { part_->RunApplication(time); }
    bool InFrame() const override { return !held_.empty() || left_ > 0 || part_->InFrame(); }
    uint32_t UartBaud() const override { return part_->UartBaud(); }
    uint32_t HearsOnlyAt() const override { return part_->HearsOnlyAt(); }
    bool KeepsItsFraming() const override { return part_->KeepsItsFraming(); }

    void Receive(uint8_t byte, sim::TimePoint time, sim::TargetLink& link) override
    {
        if (left_ > 0) {  // the rest of a packet: passed on, or swallowed with its command
            --left_;
            if (!swallowing_)
                part_->Receive(byte, time, link);
            else if (left_ == 0 && answer_ == RateAnswer::Refused)
                link.Answer(std::vector<uint8_t>{0x56}, {}, "unknown baud rate");
            return;
        }
        if (held_.empty() && byte != 0x80) {
            part_->Receive(byte, time, link);
            return;
        }
        held_.push_back(byte);
        if (held_.size() < 4)
            return;
        // Header, two length bytes, the command: what follows is the rest of the core and the CRC.
        const uint32_t length = static_cast<uint32_t>(held_[1] | (held_[2] << 8));
        left_ = length + 1;
        swallowing_ = byte == 0x52;
        if (!swallowing_)
            for (const uint8_t held : held_)
                part_->Receive(held, time, link);
        held_.clear();
    }

private:
    std::unique_ptr<sim::Bsl5Target> part_;
    RateAnswer answer_;
    std::vector<uint8_t> held_;
    uint32_t left_ = 0;
    bool swallowing_ = false;
};

// A packet-loader part behind direct wiring, holding an old program whose vectors are not the
// erased password, so that a password sent uninvited would show as an erase.
class PacketPart {
public:
    explicit PacketPart(const char* profileName, bool programmed = true, RateAnswer rate = RateAnswer::Taken)
        : profile_(*sim::FindBsl5Profile(profileName))
    {
        auto target = std::make_unique<sim::Bsl5Target>(profile_);
        // The FRAM parts fall silent while they erase; TI gives no figure, the model's two seconds
        // would only make the run slow.
        target->SetErasePause(std::chrono::milliseconds(20));
        if (programmed) {
            target->Load(MainStart(), Pattern(64, 0x21));
            std::vector<uint8_t> vectors(32, 0xFF);
            vectors[30] = static_cast<uint8_t>(MainStart() & 0xFF);
            vectors[31] = static_cast<uint8_t>(MainStart() >> 8);
            target->Load(0xFFE0, vectors);
        }
        part_ = target.get();
        if (rate == RateAnswer::Taken)
            device_ = std::make_unique<sim::DirectWiring>(sim::DirectOptions{}, std::move(target));
        else
            device_ = std::make_unique<sim::DirectWiring>(sim::DirectOptions{},
                                                          std::make_unique<RateChangeKept>(std::move(target), rate));
        server_ = std::make_unique<sim::Rfc2217Server>(*device_);
        if (server_->Start())
            port_ = server_->PortName();
    }
    ~PacketPart() { server_->Stop(); }
    PacketPart(const PacketPart&) = delete;
    PacketPart& operator=(const PacketPart&) = delete;

    // family: as --family takes it; empty: the part's own (5xx or frxx).
    const std::string& Port() const { return port_; }
    SplitRun Vantor(const std::string& arguments, std::string family = "") const
    {
        if (family.empty())
            family = profile_.family == sim::Bsl5Family::Flash5xx ? "5xx" : "frxx";
        return VantorSplit("--port " + port_ + " --wiring direct --family " + family + " " + arguments);
    }
    sim::Bsl5Target& Target()
    {
        device_->WithTarget([](sim::Target& /*t*/) {});  // the line is quiet between runs
        return *part_;
    }
    std::vector<uint8_t> Dump(uint32_t address, size_t count) { return Target().Dump(address, count); }
    uint64_t BytesOnTheWire() { return device_->Recorded().Counts().bytes; }
    const sim::Bsl5Profile& Profile() const { return profile_; }
    // The first main memory address: flash or FRAM.
    uint32_t MainStart() const
    {
        for (const sim::Bsl5Region& region : profile_.regions)
            if (region.kind == sim::Bsl5MemoryKind::MainFlash || region.kind == sim::Bsl5MemoryKind::MainFram)
                return region.first;
        return 0;
    }

private:
    sim::Bsl5Profile profile_;
    sim::Bsl5Target* part_ = nullptr;  // owned by the device
    std::unique_ptr<sim::DirectWiring> device_;
    std::unique_ptr<sim::Rfc2217Server> server_;
    std::string port_;
};

class PacketLoaderCli : public ::testing::Test {
protected:
    std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = scratch / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    ScratchFolder scratch{"vantor-packet"};
};

// ---- --family: option, environment, config file ----

struct FamilySource {
    const char* name;
    const char* option;       // nullptr: not given
    const char* environment;  // VANTOR_FAMILY; nullptr: unset
    const char* config;       // "family = ..." in the config file; nullptr: none
    int exitCode;
    const char* message;  // on stderr
};

void PrintTo(const FamilySource& row, std::ostream* out)
{
    *out << row.name;
}

class FamilySetting : public PacketLoaderCli, public ::testing::WithParamInterface<FamilySource> {};

// Settled before any port: the packet families through the adapter, or a family that is none of
// the four, end the run with a usage error that says where the value came from. A port that
// cannot exist shows that a run that passes goes on to open it (exit 3).
TEST_P(FamilySetting, ComesFromOptionThenEnvironmentThenConfigFile)
{
    const FamilySource& row = GetParam();
    std::filesystem::create_directories(scratch.Path() / "vantor");
    if (row.config != nullptr)
        std::ofstream(scratch / "vantor/config") << "family = " << row.config << "\n";
    std::string prefix = "XDG_CONFIG_HOME=" + scratch.Path().string() + " ";
    prefix += row.environment != nullptr ? "VANTOR_FAMILY=" + std::string(row.environment) + " "
                                         : std::string("env -u VANTOR_FAMILY ");
    std::string arguments = "--port " + (scratch / "no-such-port") + " --json ";
    if (row.option != nullptr)
        arguments += "--family '" + std::string(row.option) + "' ";
    const SplitRun run = VantorSplit(arguments + "info", prefix);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_TRUE(Has(run.err, row.message)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FamilySetting,
    ::testing::Values(
        FamilySource{"OptionOverEnvironment", "5xx", "bogus", nullptr, 2,
                     "bootstrap loader (--family 5xx) is reached through direct wiring only"},
        FamilySource{"EnvironmentOverConfigFile", nullptr, "frxx", "bogus", 2,
                     "bootstrap loader (VANTOR_FAMILY frxx) is reached through direct wiring only"},
        FamilySource{"ConfigFileAlone", nullptr, nullptr, "5xx", 2, "config 5xx) is reached through direct wiring"},
        FamilySource{"UnknownInTheOption", "bogus", nullptr, nullptr, 2,
                     "--family: expected auto, rom, 5xx or frxx, got bogus (--family)"},
        FamilySource{"UnknownInTheEnvironment", nullptr, "6xx", nullptr, 2,
                     "--family: expected auto, rom, 5xx or frxx, got 6xx (VANTOR_FAMILY)"},
        FamilySource{"EmptyOptionStandsOverTheEnvironment", "", "5xx", nullptr, 2, "got \"\" (empty) (--family)"},
        // rom and auto take the adapter: the run goes on to the port.
        FamilySource{"RomOptionOverEnvironment", "rom", "5xx", nullptr, 3, "open port"},
        FamilySource{"AutomaticWithTheAdapter", "auto", nullptr, nullptr, 3, "open port"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PacketLoaderCli, FasterRatesAreThePacketLoadersOnly)
{
    const std::string port = "--port " + (scratch / "no-such-port") + " --wiring direct ";
    const SplitRun rom = VantorSplit(port + "--baud 115200 info");
    EXPECT_EQ(rom.exitCode, 2) << rom.err;
    EXPECT_TRUE(Has(rom.err, "9600, 19200 or 38400 baud, not 115200")) << rom.err;
    const SplitRun packet = VantorSplit(port + "--baud 115200 --family frxx identify");
    EXPECT_EQ(packet.exitCode, 3) << packet.err;
    const SplitRun odd = VantorSplit(port + "--family frxx --baud 14400 identify");
    EXPECT_EQ(odd.exitCode, 2) << odd.err;
    EXPECT_TRUE(Has(odd.err, "9600, 19200, 38400, 57600 or 115200 baud, not 14400")) << odd.err;
}

// ---- identify and info on each profile ----

struct ProfileRow {
    const char* name;
    const char* family;  // what vantor calls it
};

const ProfileRow Profiles[] = {
    {"F5438A", "5xx/6xx"}, {"CC430F5147", "5xx/6xx"}, {"FR5969", "FRxx"},
    {"FR2355", "FRxx"},    {"FR4133", "FRxx"},        {"FR5994", "FRxx"},
};

class IdentifyProfile : public PacketLoaderCli, public ::testing::WithParamInterface<ProfileRow> {};

// With the password the part holds (the erased one written out: the part's vectors are blank),
// identify shows the family, the version bytes in words and the device ID, and --json carries
// them; the part's name comes from the part table where it knows the device ID.
TEST_P(IdentifyProfile, ShowsFamilyVersionBytesAndDeviceId)
{
    const ProfileRow& row = GetParam();
    PacketPart part(row.name, false);
    const SplitRun run = part.Vantor("--json identify --password " + Erased);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto& version = part.Profile().version;
    std::string bytes;
    for (const uint8_t byte : version)
        bytes += Hex(byte, 2);
    const std::string id = Hex(part.Profile().deviceId, 4);
    EXPECT_TRUE(
        Has(run.err, "(device ID " + id + "), " + row.family + " bootstrap loader: vendor " + Hex(version[0], 2)))
        << run.err;
    EXPECT_TRUE(Has(run.err, "command interpreter " + Hex(version[1], 2) + ", API " + Hex(version[2], 2) +
                                 ", interface " + Hex(version[3], 2)))
        << run.err;
    EXPECT_TRUE(Has(run.out, "\"loader\":{\"family\":\"" + std::string(row.family) + "\",\"version_bytes\":\"" + bytes +
                                 "\",\"device_id\":\"" + id + "\""))
        << run.out;
    ASSERT_NE(vantor::FindPacketPartMemory(row.name), nullptr) << "the part table has no row for it";
    EXPECT_TRUE(Has(run.out, "\"part\":\"" + std::string(row.name) + "\"")) << run.out;
    EXPECT_TRUE(Has(run.err, "Target " + std::string(row.name) + " (device ID " + id + ")")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Parts, IdentifyProfile, ::testing::ValuesIn(Profiles),
                         [](const auto& row) { return std::string(row.param.name); });

// Without a password, identify starts the loader and names its family, and sends no password: the
// programmed part keeps its program.
TEST_F(PacketLoaderCli, IdentifyWithoutPasswordSendsNone)
{
    PacketPart part("FR5969");
    const std::vector<uint8_t> before = part.Dump(part.MainStart(), 64);
    const SplitRun run = part.Vantor("--json identify", "auto");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "\"loader\":{\"family\":\"FRxx\",\"version_bytes\":null,\"device_id\":null")) << run.out;
    EXPECT_FALSE(part.Target().Unlocked());
    EXPECT_EQ(part.Target().Statistics().massErases, 0u);
    EXPECT_EQ(part.Dump(part.MainStart(), 64), before);
}

// Without a password, identify reports the loader it heard, not the one --family names.
TEST_F(PacketLoaderCli, IdentifyWithoutPasswordTellsWhatAnswered)
{
    PacketPart part("FR5969");
    const SplitRun run = part.Vantor("identify", "5xx");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Found the FRxx bootstrap loader, not the 5xx/6xx one --family chose")) << run.out;
    EXPECT_FALSE(part.Target().Unlocked());
}

// The commands that unlock with a password take only one the user gave: the erased default
// would erase a programmed part of these families.
struct Uninvited {
    const char* name;
    const char* command;
    const char* family;
    bool portUsed;  // auto finds the family at the start: refused there, before any password
};

class NoPasswordUninvited : public PacketLoaderCli, public ::testing::WithParamInterface<Uninvited> {};

TEST_P(NoPasswordUninvited, IsRefusedAndThePartKeepsItsProgram)
{
    const Uninvited& row = GetParam();
    PacketPart part("FR5969");
    const std::vector<uint8_t> before = part.Dump(part.MainStart(), 64);
    const SplitRun run = part.Vantor(row.command, row.family);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "erases the part's program on a wrong password: give the password")) << run.err;
    EXPECT_EQ(part.Target().Statistics().massErases, 0u);
    EXPECT_FALSE(part.Target().Unlocked());
    EXPECT_EQ(part.Dump(part.MainStart(), 64), before);
    if (!row.portUsed) {
        EXPECT_EQ(part.BytesOnTheWire(), 0u) << "refused after the port was opened";
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, NoPasswordUninvited,
                         ::testing::Values(Uninvited{"Info", "info", "frxx", false},
                                           Uninvited{"ReadMemory", "read-memory 4400 16", "frxx", false},
                                           Uninvited{"LoadPc", "load-pc 4400", "frxx", false},
                                           Uninvited{"WriteBytes", "write-bytes 4400 01 02", "frxx", false},
                                           Uninvited{"EraseSegment", "erase-segment 4400", "frxx", false},
                                           Uninvited{"Read", "read out.txt 4400 16", "frxx", false},
                                           Uninvited{"InfoFoundByAuto", "info", "auto", true},
                                           Uninvited{"ReadMemoryFoundByAuto", "read-memory 4400 16", "auto", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- the memory commands ----

struct CommandRow {
    const char* name;
    const char* profile;
    std::string arguments;  // after the command's name; PASSWORD is the blank part's
    int exitCode;
    const char* message;  // in stdout and stderr
};

void PrintTo(const CommandRow& row, std::ostream* out)
{
    *out << row.name;
}

class MemoryCommand : public PacketLoaderCli, public ::testing::WithParamInterface<CommandRow> {};

// Each command that carries over, on a blank part (its password the erased one, given): the
// part's memory afterwards shows what it did.
TEST_P(MemoryCommand, DoesOnThePartWhatItSays)
{
    const CommandRow& row = GetParam();
    PacketPart part(row.profile, false);
    part.Target().Load(0x6000, std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44});
    part.Target().Load(0x1980, std::vector<uint8_t>{0xCA, 0x1B});
    std::string arguments = row.arguments;
    if (const size_t at = arguments.find("PASSWORD"); at != std::string::npos)
        arguments.replace(at, 8, "--password " + Erased);
    if (const size_t at = arguments.find("IMAGE"); at != std::string::npos)
        arguments.replace(at, 5, File("fw.txt", vantor::test::TiTxt({{0x6000, {0x11, 0x22, 0x33, 0x44}}})));
    if (const size_t at = arguments.find("OTHER"); at != std::string::npos)
        arguments.replace(at, 5, File("other.txt", vantor::test::TiTxt({{0x6000, {0x11, 0x22, 0x33, 0x45}}})));
    if (const size_t at = arguments.find("OUT"); at != std::string::npos)
        arguments.replace(at, 3, scratch / "out.txt");
    const SplitRun run = part.Vantor(arguments);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_TRUE(Has(run.out + run.err, row.message)) << run.out << run.err;
    const std::string name = row.name;
    if (name == "WriteBytes") {
        EXPECT_EQ(part.Dump(0x6100, 2), (std::vector<uint8_t>{0xAB, 0xCD}));
    }
    if (name == "EraseSegment") {
        EXPECT_EQ(part.Dump(0x6000, 4), std::vector<uint8_t>(4, 0xFF));
    }
    if (name == "EraseSegmentAWhenAsked") {
        EXPECT_EQ(part.Dump(0x1980, 2), std::vector<uint8_t>(2, 0xFF));
    }
    if (name == "EraseSegmentARefused") {
        EXPECT_EQ(part.Dump(0x1980, 2), (std::vector<uint8_t>{0xCA, 0x1B}));
    }
    if (name == "MassErase") {
        EXPECT_EQ(part.Dump(0x6000, 4), std::vector<uint8_t>(4, 0xFF));
        EXPECT_EQ(part.Dump(0x1980, 2), (std::vector<uint8_t>{0xCA, 0x1B})) << "segment A is kept";
    }
    if (name == "LoadPc") {
        EXPECT_EQ(part.Target().ProgramCounter(), 0x6000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MemoryCommand,
    ::testing::Values(CommandRow{"ReadMemory", "F5438A", "read-memory 6000 4 PASSWORD", 0, "6000: 11 22 33 44"},
                      CommandRow{"ReadMemoryAboveFFFF", "F5438A", "read-memory 45BF0 16 PASSWORD", 0, "45BF0: FF FF"},
                      CommandRow{"Read", "FR5969", "read OUT 4400 16 PASSWORD", 0, "Read 16 bytes into"},
                      CommandRow{"WriteBytes", "F5438A", "write-bytes 6100 AB CD PASSWORD", 0, ""},
                      CommandRow{"WriteBytesIntoSegmentA", "F5438A", "write-bytes 1990 AB CD PASSWORD", 1,
                                 "Information segment A (1980-19FF) is locked"},
                      CommandRow{"EraseSegment", "F5438A", "erase-segment 6000 PASSWORD", 0, ""},
                      CommandRow{"EraseSegmentARefused", "F5438A", "erase-segment 1980 PASSWORD", 1,
                                 "Information segment A (1980-19FF) is locked"},
                      CommandRow{"EraseSegmentAWhenAsked", "F5438A", "erase-segment 1980 --unlock-info-a PASSWORD", 0,
                                 "Information segment A (1980-19FF) unlocked (--unlock-info-a)"},
                      CommandRow{"Verify", "F5438A", "verify IMAGE PASSWORD", 0, "Target matches the image"},
                      CommandRow{"VerifyFindsADifference", "FR5969", "verify OTHER PASSWORD", 6,
                                 "the CRC of the 4 bytes at 6000-6003 differs (target "},
                      CommandRow{"VerifyNamesTheAddress", "FR5969", "verify OTHER PASSWORD", 6,
                                 "; read back: Verify failed at address 6003 (target 44, image 45)"},
                      CommandRow{"LoadPc", "F5438A", "load-pc 6000 PASSWORD", 0, ""},
                      CommandRow{"MassErase", "F5438A", "mass-erase", 0, "Part erased the way its family does it"},
                      CommandRow{"Info", "FR2355", "info PASSWORD", 0,
                                 "Target FR2355 (device ID 830C), FRxx bootstrap loader"}),
    [](const auto& row) { return std::string(row.param.name); });

// A wrong password the user gave: the loader's answer reaches the user with its exit code, and the
// warning that these parts erase their program for it; the part's program is erased as its family
// does it.
struct WrongPasswordRow {
    const char* name;
    int exitCode;
    const char* answer;
};

class WrongPasswordGiven : public PacketLoaderCli, public ::testing::WithParamInterface<WrongPasswordRow> {};

TEST_P(WrongPasswordGiven, IsToldAndThePartErasesItsProgram)
{
    const WrongPasswordRow& row = GetParam();
    PacketPart part(row.name);
    const SplitRun run = part.Vantor("read-memory 4400 16 --password " + std::string(64, '0'));
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_TRUE(Has(run.err, row.answer)) << run.err;
    EXPECT_TRUE(Has(run.err, "bootstrap loader erases the part's program when it refuses a password: this part's "
                             "program may now be erased"))
        << run.err;
    EXPECT_EQ(part.Dump(part.MainStart(), 64), std::vector<uint8_t>(64, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(
    Families, WrongPasswordGiven,
    ::testing::Values(WrongPasswordRow{"F5438A", 5, "BSL answered 05: password error"},
                      WrongPasswordRow{"FR5969", 4, "unlock: No answer from the BSL after its acknowledge"},
                      WrongPasswordRow{"FR2355", 4, "unlock: No answer from the BSL after its acknowledge"},
                      WrongPasswordRow{"FR4133", 4, "unlock: No answer from the BSL after its acknowledge"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- program ----

struct ProgramRow {
    const char* name;
    const char* profile;
    const char* options;       // before the image
    const char* verification;  // in the JSON
    bool readsBack;
};

class ProgramOnPacketLoader : public PacketLoaderCli, public ::testing::WithParamInterface<ProgramRow> {};

// From a programmed part: the family's erase with the erased password right after it, the image
// written with the fast write and checked by the loader's CRC (every image byte crosses the wire
// once), or read back with --verify readback; the part holds the image, the old program is gone.
TEST_P(ProgramOnPacketLoader, ErasesWritesAndVerifies)
{
    const ProgramRow& row = GetParam();
    PacketPart part(row.profile);
    const uint32_t at = part.MainStart() + 0x200;
    const std::vector<uint8_t> code = Pattern(4096, 0x5A);
    const std::string image = File("fw.txt", vantor::test::TiTxt({{at, code}, {0xFFFE, {0x00, 0x44}}}));
    const SplitRun run = part.Vantor("--json program " + std::string(row.options) + " " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "Board programmed")) << run.err;
    EXPECT_EQ(part.Dump(at, code.size()), code);
    EXPECT_EQ(part.Dump(part.MainStart(), 64), std::vector<uint8_t>(64, 0xFF)) << "the old program is erased";
    EXPECT_TRUE(Has(run.out, "\"verification\":\"" + std::string(row.verification) + "\"")) << run.out;
    EXPECT_TRUE(Has(run.out, "\"erase\":{\"choice\":\"mass\"}")) << run.out;
    EXPECT_TRUE(Has(run.out, "\"baud\":115200")) << "the fastest rate the part takes: " << run.out;
    EXPECT_TRUE(Has(run.err, "Line at 115200 baud")) << run.err;
    // What went to the part: the image once, and the packets around it; the read-back comes the
    // other way, the image's bytes once more.
    const uint64_t imageBytes = code.size() + 2;
    const uint64_t wire = part.BytesOnTheWire();
    EXPECT_GE(wire, imageBytes);
    EXPECT_LT(wire, imageBytes + imageBytes / 10 + 600) << "more than the image and its packets";
    EXPECT_TRUE(Has(run.out, "\"bytes_written\":" + std::to_string(imageBytes) +
                                 ",\"bytes_read\":" + std::to_string(row.readsBack ? imageBytes : 0)))
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ProgramOnPacketLoader,
    ::testing::Values(ProgramRow{"F5438AByCrc", "F5438A", "", "crc", false},
                      ProgramRow{"FR5969ByCrc", "FR5969", "", "crc", false},
                      ProgramRow{"FR2355ByCrc", "FR2355", "", "crc", false},
                      // No mass erase command: TI's production flow erases it.
                      ProgramRow{"FR4133ByCrc", "FR4133", "", "crc", false},
                      ProgramRow{"FR5994ByCrc", "FR5994", "", "crc", false},
                      ProgramRow{"FR5969ReadBack", "FR5969", "--verify readback", "readback", true},
                      ProgramRow{"F5438AReadBack", "F5438A", "--verify readback", "readback", true}),
    [](const auto& row) { return std::string(row.param.name); });

// Several boards at once, a process per port, as on the ROM loader: each is programmed and
// checked by its own loader's CRC.
TEST_F(PacketLoaderCli, ProgramsSeveralBoardsAtOnce)
{
    PacketPart first("F5438A");
    PacketPart second("F5438A");
    const std::vector<uint8_t> code = Pattern(2048, 0x19);
    const std::string image = File("fw.txt", vantor::test::TiTxt({{0x8000, code}}));
    const SplitRun run = VantorSplit("--port " + first.Port() + " --port " + second.Port() +
                                     " --wiring direct --family 5xx --json program " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(first.Dump(0x8000, code.size()), code);
    EXPECT_EQ(second.Dump(0x8000, code.size()), code);
    size_t crcRuns = 0;
    for (size_t at = run.out.find("\"verification\":\"crc\""); at != std::string::npos;
         at = run.out.find("\"verification\":\"crc\"", at + 1))
        ++crcRuns;
    EXPECT_EQ(crcRuns, 2u) << run.out;
}

// A part that does not take the faster rate: refused (56) or not answered, the line stays at 9600
// baud, the output and the JSON say so, and the job goes on there.
struct RateRow {
    const char* name;
    RateAnswer answer;
    const char* told;  // the line that says the line stays at 9600
};

class RateNotTaken : public PacketLoaderCli, public ::testing::WithParamInterface<RateRow> {};

TEST_P(RateNotTaken, KeepsTheLineAt9600AndSaysSo)
{
    PacketPart part("F5438A", true, GetParam().answer);
    const std::vector<uint8_t> code = Pattern(512, 0x33);
    const std::string image = File("fw.txt", vantor::test::TiTxt({{0x6000, code}}));
    const SplitRun run = part.Vantor("--json program " + image);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // One line, the library's own words: the rate not taken, the port's rate kept, and why.
    EXPECT_TRUE(Has(run.err, GetParam().told)) << run.err;
    EXPECT_TRUE(Has(run.out, std::string("\"rate_kept\":\"") + GetParam().told)) << run.out;
    EXPECT_TRUE(Has(run.out, "\"baud\":9600")) << run.out;
    EXPECT_EQ(part.Dump(0x6000, code.size()), code);
}

INSTANTIATE_TEST_SUITE_P(Answers, RateNotTaken,
                         ::testing::Values(RateRow{"Refused", RateAnswer::Refused,
                                                   "The bootloader did not take 115200 baud: the port stays at 9600 "
                                                   "baud (BSL acknowledge 56: unknown baud rate)"},
                                           RateRow{"Silent", RateAnswer::Silent,
                                                   "The bootloader did not take 115200 baud: the port stays at 9600 "
                                                   "baud (Unable to read the BSL's acknowledge"}),
                         [](const auto& row) { return std::string(row.param.name); });

// A write that did not take, found and located: flash written without an erase over a cleared
// bit, which the loader's write check of the answered block finds; the piece is read back and the
// first differing address named (the FRAM parts' CRC that differs: MemoryCommand's verify rows).
TEST_F(PacketLoaderCli, FlashWriteCheckIsLocatedByReadingBack)
{
    PacketPart part("F5438A");
    const uint32_t at = 0x6000;
    std::vector<uint8_t> old(256, 0xFF);
    old[0x37] = 0x00;
    part.Target().Load(at, old);
    std::vector<uint8_t> image = Pattern(256, 0x11);
    image[0x37] = 0xF0;  // flash holds 00 there: a write cannot set bits back to 1
    const std::string file = File("fw.txt", vantor::test::TiTxt({{at, image}}));
    std::string password;
    for (int i = 0; i < 30; ++i)
        password += "FF";
    password += Hex(part.MainStart() & 0xFF, 2) + Hex(part.MainStart() >> 8, 2);
    const SplitRun run = part.Vantor("--json write --password " + password + " " + file);
    EXPECT_EQ(run.exitCode, 6) << run.err;
    EXPECT_TRUE(Has(run.err, "write: the loader's write check failed in the 256 bytes at 6000-60FF; read back: "
                             "Verify failed at address 6037 (target 00, image F0)"))
        << run.err;
    EXPECT_TRUE(Has(run.out, "\"result\":\"verify\"")) << run.out;
}

// ---- information segment A ----

struct InfoARow {
    const char* name;
    const char* family;
    const char* option;
    int exitCode;
    bool written;
    bool portUsed;
};

class InfoSegmentA : public PacketLoaderCli, public ::testing::WithParamInterface<InfoARow> {};

// The calibration data of a 5xx/6xx part: an image with bytes there is refused (before the port
// where the family is told, after the loader's start where it is found) unless --unlock-info-a.
TEST_P(InfoSegmentA, IsWrittenOnlyWhenAskedFor)
{
    const InfoARow& row = GetParam();
    PacketPart part("F5438A");
    const std::vector<uint8_t> calibration = Pattern(128, 0x40);
    part.Target().Load(0x1980, calibration);
    const std::vector<uint8_t> mine = Pattern(16, 0x77);
    const std::string image = File("fw.txt", vantor::test::TiTxt({{0x1980, mine}, {0x6000, {0x12, 0x34}}}));
    const SplitRun run = part.Vantor("program " + std::string(row.option) + " " + image, row.family);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    if (row.written) {
        EXPECT_EQ(part.Dump(0x1980, 16), mine);
        EXPECT_EQ(part.Dump(0x1990, 16), std::vector<uint8_t>(16, 0xFF)) << "the segment was erased first";
        return;
    }
    EXPECT_TRUE(Has(run.err, "bytes at 1980-198F lie in information segment A")) << run.err;
    EXPECT_EQ(part.Dump(0x1980, 128), calibration);
    EXPECT_EQ(part.Target().Statistics().massErases, 0u) << "erased before the refusal";
    if (!row.portUsed) {
        EXPECT_EQ(part.BytesOnTheWire(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, InfoSegmentA,
                         ::testing::Values(InfoARow{"RefusedBeforeThePort", "5xx", "", 7, false, false},
                                           InfoARow{"RefusedOnceFound", "auto", "", 7, false, true},
                                           InfoARow{"WrittenWhenAsked", "5xx", "--unlock-info-a", 0, true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- the part's memory map ----

struct ImageRunText {
    uint32_t address;
};

struct MapRow {
    const char* name;
    const char* part;     // --part
    ImageRunText bytes;   // where the image has its bytes
    const char* message;  // the refusal names the addresses and what lies there
};

void PrintTo(const MapRow& row, std::ostream* out)
{
    *out << row.name;
}

class MemoryMapBeforeThePort : public PacketLoaderCli, public ::testing::WithParamInterface<MapRow> {};

// With --part the image is held against the part's map before the port is opened: bytes of each
// kind the part cannot take are refused with their addresses (exit 7), the board untouched.
TEST_P(MemoryMapBeforeThePort, RefusesEachKindWithItsAddresses)
{
    const MapRow& row = GetParam();
    PacketPart part(row.part);
    const std::string image =
        File("fw.txt", vantor::test::TiTxt({{part.MainStart(), {0x01, 0x02}}, {row.bytes.address, Pattern(16, 9)}}));
    const SplitRun run = part.Vantor("--part " + std::string(row.part) + " program " + image);
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_TRUE(Has(run.err, row.message)) << run.err;
    EXPECT_TRUE(Has(run.err, "(--part " + std::string(row.part) + ")")) << run.err;
    EXPECT_EQ(part.BytesOnTheWire(), 0u) << "the port was used";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MemoryMapBeforeThePort,
    ::testing::Values(
        MapRow{"PastTheFlash", "F5438A", {0x45BF8}, "at 45C00-45C07 where the F5438A has no memory"},
        MapRow{"BetweenDescriptorAndRam", "FR5969", {0x1B00}, "at 1B00-1B0F where the FR5969 has no memory"},
        MapRow{"AboveTheFr2355sFram", "FR2355", {0x10000}, "at 10000-1000F where the FR2355 has no memory"},
        MapRow{"InThePeripherals", "F5438A", {0x0200}, "at 0200-020F in the F5438A's peripheral registers (0000-0FFF)"},
        MapRow{"InTheLoader", "F5438A", {0x1000}, "at 1000-100F in the F5438A's bootstrap loader (1000-17FF)"},
        MapRow{"InTheFramLoader", "FR4133", {0x17F0}, "at 17F0-17FF in the FR4133's bootstrap loader (1000-17FF)"},
        MapRow{"InTheDescriptor", "FR5994", {0x1A00}, "at 1A00-1A0F in the FR5994's device descriptor"},
        MapRow{"InRam", "FR5969", {0x2000}, "at 2000-200F in the FR5969's RAM (1C00-23FF)"},
        MapRow{"InLockedInfoA",
               "F5438A",
               {0x19F0},
               "at 19F0-19FF in the F5438A's information segment A (1980-19FF, calibration data)"}),
    [](const auto& row) { return std::string(row.param.name); });

// Without --part, what no part of the family holds is refused before the port all the same: the
// peripheral registers and the loader's memory lie at the same addresses on all of them.
TEST_F(PacketLoaderCli, PeripheralsAndLoaderRefusedWithoutThePart)
{
    PacketPart part("FR5969");
    const std::string image = File(
        "fw.txt", vantor::test::TiTxt({{0x0300, Pattern(4, 1)}, {0x1200, Pattern(2, 2)}, {0x4400, Pattern(4, 3)}}));
    const SplitRun run = part.Vantor("program " + image);
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_TRUE(Has(run.err, "at 0300-0303 in the peripheral registers (0000-0FFF) of every 5xx/6xx and FRxx part"))
        << run.err;
    EXPECT_TRUE(Has(run.err, "at 1200-1201 in the bootstrap loader's memory (1000-17FF)")) << run.err;
    EXPECT_FALSE(Has(run.err, "RAM")) << "the ROM parts' RAM is not the newer parts': " << run.err;
    EXPECT_EQ(part.BytesOnTheWire(), 0u) << "the port was used";
}

// The part named is held against the device ID the board reports, and without --part the board's
// own map is used: with the password given, both before the erase.
TEST_F(PacketLoaderCli, BoardsPartIsCheckedBeforeTheErase)
{
    PacketPart part("FR5969");
    const std::vector<uint8_t> before = part.Dump(part.MainStart(), 64);
    std::string password;
    for (int i = 0; i < 30; ++i)
        password += "FF";
    password += Hex(part.MainStart() & 0xFF, 2) + Hex(part.MainStart() >> 8, 2);
    const std::string fits = File("fits.txt", vantor::test::TiTxt({{0x4400, Pattern(16, 1)}}));
    const SplitRun other = part.Vantor("--part FR5994 program --password " + password + " " + fits);
    EXPECT_EQ(other.exitCode, 7) << other.err;
    EXPECT_TRUE(Has(other.err, "--part FR5994, but the board reports device ID 8169 (FR5969); nothing was erased"))
        << other.err;
    const std::string loader = File("loader.txt", vantor::test::TiTxt({{0x1000, Pattern(16, 1)}}));
    const SplitRun own = part.Vantor("program --password " + password + " " + loader, "auto");
    EXPECT_EQ(own.exitCode, 7) << own.err;
    EXPECT_TRUE(Has(own.err, "at 1000-100F in the FR5969's bootstrap loader (1000-17FF) (the board reports device "
                             "ID 8169); nothing was erased or written"))
        << own.err;
    EXPECT_EQ(part.Target().Statistics().massErases, 0u);
    EXPECT_EQ(part.Dump(part.MainStart(), 64), before);
}

TEST_F(PacketLoaderCli, PartOfAnotherFamilyIsAUsageError)
{
    const SplitRun run =
        VantorSplit("--port " + (scratch / "no-such-port") + " --wiring direct --family 5xx --part FR5969 program " +
                    File("fw.txt", vantor::test::TiTxt({{0x4400, {1, 2}}})));
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "the FR5969 carries the FRxx bootstrap loader, not the 5xx/6xx one: add --family frxx"))
        << run.err;
}

// `vantor parts` lists the packet loaders' parts in a table of their own, and --json with them.
TEST_F(PacketLoaderCli, PartsListsThePacketLoadersParts)
{
    const SplitRun text = VantorSplit("parts FR59");
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(Has(text.out, "FR5969  8169       FR5xx/FR6xx    1C00-23FF (2 KB)")) << text.out;
    EXPECT_TRUE(Has(text.out, "4400-13FFF (63 KB FRAM)")) << text.out;
    EXPECT_FALSE(Has(text.out, "F5438A")) << text.out;
    const SplitRun json = VantorSplit("--json parts F5438A");
    EXPECT_EQ(json.out, "{\"parts\":[],\"packet_parts\":[{\"name\":\"F5438A\",\"device_id\":\"8005\",\"family\":"
                        "\"5xx/6xx flash\",\"loader\":\"1000-17FF\",\"info\":\"1800-19FF\",\"info_segment\":128,"
                        "\"info_a_locked\":\"1980-19FF\",\"descriptor\":\"1A00-1AFF\",\"ram\":\"1C00-5BFF\","
                        "\"main\":\"5C00-45BFF\",\"main_segment\":512}]}\n");
}

// --family auto on a ROM loader part behind direct wiring: found, and the job runs as with rom.
TEST_F(PacketLoaderCli, AutomaticFindsTheRomLoader)
{
    auto target = std::make_unique<sim::Msp430Target>(*sim::FindMsp430Profile("F149"));
    sim::DirectWiring device(sim::DirectOptions{}, std::move(target));
    sim::Rfc2217Server server(device);
    ASSERT_TRUE(server.Start());
    const std::string image = File("fw.txt", vantor::test::Firmware);
    const SplitRun run =
        VantorSplit("--port " + server.PortName() + " --wiring direct --family auto --json program " + image);
    server.Stop();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "Found the ROM bootstrap loader")) << run.err;
    EXPECT_TRUE(Has(run.out, "\"loader\":{\"family\":\"ROM\",\"version_bytes\":null")) << run.out;
    EXPECT_TRUE(Has(run.out, "\"target\":{\"processor\":\"F149\"")) << run.out;
}

// ---- the production log ----

TEST_F(PacketLoaderCli, LogLineCarriesFamilyVersionAndDeviceId)
{
    PacketPart part("FR5969");
    const std::string log = scratch / "production.log";
    const std::string image = File("fw.txt", vantor::test::TiTxt({{0x4400, Pattern(64, 3)}}));
    const SplitRun run = part.Vantor("--log " + log + " program " + image, "frxx");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(Has(text.str(), " target=8169 ")) << text.str();
    EXPECT_TRUE(Has(text.str(), " family=FRxx loader_version=00083070 device_id=8169 ")) << text.str();
    EXPECT_TRUE(Has(text.str(), " verify=crc ")) << text.str();
}

}  // namespace
