#include "support/bsl_board.h"

#include "support/last_error.h"
#include "support/wire_frames.h"
#include "vantor_sim/msp430_profile.h"

namespace vantor::test {

std::unique_ptr<sim::Target> MakeMsp430(const std::string& profile, sim::BslFaults faults)
{
    const sim::Msp430Profile* found = sim::FindMsp430Profile(profile);
    return std::make_unique<sim::Msp430Target>(found != nullptr ? *found : sim::DefaultMsp430Profile(), faults);
}

Password ErasedPassword()
{
    Password password;
    password.fill(0xFF);
    return password;
}

::testing::AssertionResult UnlockErasedTargetThroughExports()
{
    if (InitializeTarget_VANTOR(1) != 1)
        return ::testing::AssertionFailure() << "InitializeTarget_VANTOR: " << LastError();
    if (MassErase_VANTOR() != 1)
        return ::testing::AssertionFailure() << "MassErase_VANTOR: " << LastError();
    const Password erased = ErasedPassword();
    if (SetPasswordData_VANTOR(erased.data()) != 1)
        return ::testing::AssertionFailure() << "SetPasswordData_VANTOR: " << LastError();
    return ::testing::AssertionSuccess();
}

BslTest::BslTest(const std::string& profile, sim::BslFaults faults) : BoardTest({}, MakeMsp430(profile, faults)) {}

void BslTest::SetUp()
{
    BoardTest::SetUp();
    ASSERT_EQ(port.InitializeTarget(1), 1) << port.ErrorText();
    ASSERT_TRUE(board.adapter.Recorded().WaitForEvent(sim::EventKind::Mode, "bootloader", std::chrono::seconds(5)));
    Clear();
}

void BslTest::OnTarget(const std::function<void(sim::Msp430Target&)>& use)
{
    board.adapter.WithTarget([&](sim::Target& target) { use(static_cast<sim::Msp430Target&>(target)); });
}

std::vector<std::string> BslTest::Frames(size_t atLeast)
{
    std::vector<std::string> summaries;
    board.adapter.Recorded().WaitUntil(
        [&](const auto& bytes, const auto&) {
            std::vector<uint8_t> values;
            for (const auto& byte : bytes)
                if (byte.toTarget)
                    values.push_back(byte.value);
            summaries = Summaries(ParseWireFrames(values));
            return summaries.size() >= atLeast;
        },
        std::chrono::seconds(5));
    return summaries;
}

void BslTest::EraseAndUnlock()
{
    ASSERT_EQ(port.MassErase(), 1) << port.ErrorText();
    ASSERT_EQ(port.SetPassword(ErasedPassword()), 1) << port.ErrorText();
    Clear();
}

void BslTest::SetFaults(const sim::BslFaults& faults)
{
    OnTarget([&](sim::Msp430Target& target) { target.SetFaults(faults); });
}

uint64_t BslTest::FramesSoFar()
{
    uint64_t frames = 0;
    OnTarget([&](sim::Msp430Target& target) { frames = target.Statistics().frames; });
    return frames;
}

}  // namespace vantor::test
