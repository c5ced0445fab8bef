// vantor with direct wiring when the board is not what the job expects: a loader that refuses the
// faster rate or takes it and stays where it was, a rate change whose answer is lost, a cable that
// is not the one --wiring names, and a refused password on a part whose loader may erase for it.
// Each against the simulator served as a network serial port, the transport that carries DTR and
// RTS.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tools/cli_support.h"
#include "vantor_sim/bsl_faults.h"
#include "vantor_sim/direct_wiring.h"
#include "vantor_sim/msp430_profile.h"
#include "vantor_sim/rfc2217_server.h"

namespace {

using vantor::test::SplitRun;
using vantor::test::VantorSplit;
namespace sim = vantor::sim;

// The frames of `program` on a 1.60 loader: mass erase, the erased device's password, the
// processor information read, and then the change baud rate command.
constexpr uint64_t RateChangeFrame = 4;

// The old program the board holds: every flash byte A5, so that its key word asks a 2.x loader to
// erase on a wrong password.
constexpr uint8_t OldByte = 0xA5;

class DirectBoard {
public:
    DirectBoard(const char* profileName, const sim::BslFaults& faults, const sim::LineWiring& cable = {})
    {
        const sim::Msp430Profile profile = *sim::FindMsp430Profile(profileName);
        auto target = std::make_unique<sim::Msp430Target>(profile, faults);
        flash_ = profile.regions.back().first;
        target->Load(static_cast<uint16_t>(flash_), std::vector<uint8_t>(0x10000 - flash_, OldByte));
        sim::DirectOptions options;
        options.wiring = cable;
        device_ = std::make_unique<sim::DirectWiring>(options, std::move(target));
        server_ = std::make_unique<sim::Rfc2217Server>(*device_);
        if (server_->Start())
            port_ = server_->PortName();
    }
    ~DirectBoard() { server_->Stop(); }
    DirectBoard(const DirectBoard&) = delete;
    DirectBoard& operator=(const DirectBoard&) = delete;

    SplitRun Vantor(const std::string& arguments) const
    {
        return VantorSplit("--port " + port_ + " --json " + arguments);
    }
    std::vector<uint8_t> Dump(uint32_t address, size_t count)
    {
        std::vector<uint8_t> bytes;
        device_->WithTarget([&](sim::Target& t) {
            bytes = static_cast<sim::Msp430Target&>(t).Dump(static_cast<uint16_t>(address), count);
        });
        return bytes;
    }
    uint32_t Flash() const { return flash_; }

private:
    std::unique_ptr<sim::DirectWiring> device_;
    std::unique_ptr<sim::Rfc2217Server> server_;
    std::string port_;
    uint32_t flash_ = 0;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class DirectWiringFaults : public ::testing::Test {
protected:
    // The code at 1100 and the reset vector, in TI-TXT.
    std::string Image()
    {
        const std::string path = scratch / "fw.txt";
        std::ofstream file(path);
        file << "@1100\n";
        char digits[4];
        for (const uint8_t byte : code) {
            std::snprintf(digits, sizeof digits, "%02X ", byte);
            file << digits;
        }
        file << "\n@FFFE\n00 11\nq\n";
        return path;
    }

    const std::vector<uint8_t> code{0x31, 0x40, 0x00, 0x0A, 0x3F, 0x40, 0x12, 0x34};
    vantor::test::ScratchFolder scratch{"vantor-direct-faults"};
};

// The loader is still at 9600 baud and unlocked: the job goes on there and says so, in its lines
// and in the JSON figures, and the image is in the flash.
TEST_F(DirectWiringFaults, LoaderThatStaysAtItsRateIsProgrammedThere)
{
    const struct {
        const char* name;
        sim::BslFaults faults;
        const char* said;
    } rows[] = {
        {"refused", {.refuseFrame = RateChangeFrame}, "(Ack failed, returned A0): staying at 9600 baud"},
        {"ignored", {.ignoreRateChange = true}, "answers at 9600 baud only"},
    };
    for (const auto& row : rows) {
        DirectBoard board("F169", row.faults);
        const SplitRun run = board.Vantor("--wiring direct program " + Image());
        EXPECT_EQ(run.exitCode, 0) << row.name << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, row.said)) << row.name << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, "staying at 9600 baud")) << row.name << "\n" << run.err;
        EXPECT_TRUE(Has(run.out, "\"baud\":9600,")) << row.name << "\n" << run.out;
        EXPECT_EQ(board.Dump(0x1100, code.size()), code) << row.name;
    }
}

// No answer to the command itself: where the loader listens is not known, so the job ends, as a
// lost answer (4), and names the rate that avoids the command.
TEST_F(DirectWiringFaults, LostAnswerToTheRateChangeNamesTheWayOut)
{
    DirectBoard board("F169", {.silentFromFrame = RateChangeFrame});
    const SplitRun run = board.Vantor("--wiring direct program " + Image());
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_TRUE(Has(run.out, "\"result\":\"no-answer\"")) << run.out;
    EXPECT_TRUE(Has(run.err, "change baud rate: Unable to read ack")) << run.err;
    EXPECT_TRUE(Has(run.err, "run again with --baud 9600")) << run.err;
}

// A cable other than the one --wiring names never starts the loader: the first sync goes
// unanswered, and the text says what to try and that the board was not touched, which it was not.
TEST_F(DirectWiringFaults, CableThatIsNotTheWiringNamedSaysWhatToTry)
{
    sim::LineWiring ttl;
    ttl.convention = sim::LineConvention::Ttl;
    sim::LineWiring swapped;
    swapped.swapLines = true;
    const struct {
        const char* name;
        sim::LineWiring cable;
        const char* wiring;
    } rows[] = {
        {"ttl cable, ti named", ttl, "direct"},
        {"swapped lines, ttl named", swapped, "direct,ttl"},
    };
    for (const auto& row : rows) {
        DirectBoard board("F169", {}, row.cable);
        const SplitRun run = board.Vantor(std::string("--wiring ") + row.wiring + " program " + Image());
        EXPECT_EQ(run.exitCode, 4) << row.name << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, "mass erase: Unable to read ack")) << row.name << "\n" << run.err;
        for (const char* option : {"--wiring", "direct,ttl", "invert-reset", "invert-test", "swap-lines", "tck"})
            EXPECT_TRUE(Has(run.err, option)) << row.name << ": names " << option << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, "nothing was erased or written")) << row.name << "\n" << run.err;
        EXPECT_EQ(board.Dump(board.Flash(), 64), std::vector<uint8_t>(64, OldByte)) << row.name;
    }
}

// Which loader a board has is read only after a password is accepted; after a refusal the text
// says what a 2.x loader has done, and on the F2274 it has: the old program is gone.
TEST_F(DirectWiringFaults, RefusedPasswordSaysTheFlashMayNowBeErased)
{
    // info with a wrong password, and verify against an image other than the one the board holds.
    const std::string commands[] = {"info --password " + std::string(64, '0'), "verify " + Image()};
    for (const std::string& command : commands) {
        DirectBoard board("F2274", {});
        const SplitRun run = board.Vantor("--wiring direct " + command);
        EXPECT_EQ(run.exitCode, 5) << command << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, "this part's flash may now be erased")) << command << "\n" << run.err;
        EXPECT_TRUE(Has(run.out, "may now be erased")) << command << ": in the JSON error too\n" << run.out;
        EXPECT_EQ(board.Dump(board.Flash(), 16), std::vector<uint8_t>(16, 0xFF)) << command;
    }
}

}  // namespace
